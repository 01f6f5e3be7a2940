# cmake -DOUTPUT=file "-DINPUTS=a;b;c" -P concatenate.cmake: writes the inputs one after another.
set(text "")
foreach(input ${INPUTS})
  file(READ ${input} part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")

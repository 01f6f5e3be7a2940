# Pictures, the soundtrack and the beat curves, drawn and synthesised by tools/assets into the stage
# directory under their archive names. The soundtrack itself lives beside the demo, not in the archive.

set(ORVANE_FONT_DIR /usr/share/fonts/truetype/dejavu)
set(ORVANE_SOUNDTRACK ${PROJECT_BINARY_DIR}/orvane.ogg)
set(gfx ${ORVANE_STAGE_DIR}/gfx)
file(MAKE_DIRECTORY ${gfx} ${ORVANE_STAGE_DIR}/data)

set(asset_outputs)
# orvane_asset(OUTPUT TOOL ARGS...): one generated file, remade when its tool changes.
function(orvane_asset output tool)
  add_custom_command(OUTPUT ${output} COMMAND ${tool} ${output} ${ARGN} DEPENDS ${tool}
                     COMMENT "Generating ${output}" VERBATIM)
  set(asset_outputs ${asset_outputs} ${output} PARENT_SCOPE)
endfunction()

set(bold ${ORVANE_FONT_DIR}/DejaVuSans-Bold.ttf)
set(book ${ORVANE_FONT_DIR}/DejaVuSans.ttf)
orvane_asset(${gfx}/intro_1.png orvane-text 1024 256 ${bold} 92 "vellumire")
orvane_asset(${gfx}/intro_2.png orvane-text 1024 256 ${book} 72 "presents")
orvane_asset(${gfx}/intro_3.png orvane-text 1024 256 ${bold} 128 "orvane")
orvane_asset(${gfx}/credits_1.png orvane-text 1024 256 ${book} 54 "code  vellumire" "graphics  vellumire")
orvane_asset(${gfx}/credits_2.png orvane-text 1024 256 ${book} 54 "music  vellumire" "thanks for watching")
orvane_asset(${gfx}/greets2.png orvane-greets "GREETINGS TO" "ALL SCENERS" "PIXEL FRIENDS" "SYNTH WIZARDS"
             "SEE YOU SOON")
orvane_asset(${gfx}/particle_white.png orvane-sprite 64 2.5)
orvane_asset(${gfx}/particle_soft.png orvane-sprite 64 4)
orvane_asset(${gfx}/landscape_particle.png orvane-sprite 32 3 0.25)
orvane_asset(${gfx}/landscape_boids.png orvane-sprite 32 1.5 0.3)
orvane_asset(${ORVANE_SOUNDTRACK} orvane-synth)

add_custom_command(OUTPUT ${ORVANE_STAGE_DIR}/data/scratch.dat
                   COMMAND orvane-beat ${ORVANE_SOUNDTRACK} ${ORVANE_STAGE_DIR}/data/scratch.dat
                   DEPENDS orvane-beat ${ORVANE_SOUNDTRACK} COMMENT "Following the beat" VERBATIM)
list(APPEND asset_outputs ${ORVANE_STAGE_DIR}/data/scratch.dat)

add_custom_target(assets ALL DEPENDS ${asset_outputs})

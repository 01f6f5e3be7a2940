# Sourced by the shell tests. test_folder NAME: sets TEST_FOLDER to a fresh folder of the test's own
# (mktemp -d under the temporary folder), removed when the test exits with 0 and kept, with its path
# printed, when it fails.
test_folder() {
  TEST_FOLDER=$(mktemp -d "${TMPDIR:-/tmp}/orvane-$1-XXXXXX") || exit 2
  trap 'status=$?; if [ "$status" -eq 0 ]; then rm -rf "$TEST_FOLDER"; else echo "[   KEPT   ] $TEST_FOLDER (the failing test'"'"'s files)"; fi; exit "$status"' EXIT
}

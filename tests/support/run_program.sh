#!/usr/bin/env bash
# run_program.sh WINE PROGRAM [ARGS...]: runs one Windows test program through
# Wine in the run's session (WINEPREFIX from the CTest entry); the program's
# exit code is the script's.
#
# With Wine's own messages off (WINEDEBUG=-all), a program that Wine could not
# start, or that died before its first line, fails with no output at all. A
# failure therefore also says its exit code, which tells such an end from a
# failed case (1): Wine hands on the low byte of the Windows code, 53 for a
# module or file not found (0xC0000135), 5 for an access violation.
wine=$1
shift
"$wine" "$@"
status=$?
if [ "$status" -ne 0 ]; then
  echo "run_program.sh: $(basename "$1") ended with exit code $status" >&2
fi
exit "$status"

#!/bin/sh
# Stands in for a flashing program: prints each argument on a line of its own,
# in brackets so that empty arguments and blanks stay visible. With
# KOLVANE_FAKE_FLASH_HOLD set it then runs on until its standard input closes,
# so that a test can hold it busy. It exits with KOLVANE_FAKE_FLASH_EXIT, or 0.
for arg in "$@"; do
    printf '[%s]\n' "$arg"
done
if [ -n "$KOLVANE_FAKE_FLASH_HOLD" ]; then
    cat >/dev/null
fi
exit "${KOLVANE_FAKE_FLASH_EXIT:-0}"

#!/usr/bin/env bash
# Builds everything and runs the whole test suite, in the build folder the README's first
# command configures (arguments are passed to that configuration, as CI passes -DBDMV_WERROR=ON),
# then names every test that skipped and why.
set -euo pipefail
# The corpus is resolved once, against the folder this was started in, and handed to the tests
# as an absolute path: they run in the build folder.
if [ -n "${BDMV_CORPUS:-}" ] && [ "${BDMV_CORPUS#/}" = "$BDMV_CORPUS" ]; then
    BDMV_CORPUS=$PWD/$BDMV_CORPUS
fi
cd "$(dirname "$0")"
export BDMV_CORPUS=${BDMV_CORPUS:-$PWD/../shared/corpus}
cmake -S . -B build -G Ninja "$@"
cmake --build build
# Each skipped test adds its name and reason here (tests/support/test_support.cpp).
export BDMV_SKIP_LOG=$PWD/build/skipped-tests.txt
rm -f "$BDMV_SKIP_LOG"
status=0
ctest --test-dir build --output-on-failure -j"$(nproc)" || status=$?
if [ -s "$BDMV_SKIP_LOG" ]; then
    sort "$BDMV_SKIP_LOG" | awk -F'\t' '
        !($2 in count) { order[++reasons] = $2 }
        { count[$2]++; names[$2] = names[$2] (count[$2] > 1 ? ", " : "") $1 }
        END {
            for (i = 1; i <= reasons; i++)
                printf "Skipped (%d): %s\n    %s\n", count[order[i]], order[i], names[order[i]]
        }'
fi
exit $status

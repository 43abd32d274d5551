#!/usr/bin/env bash
# Runs a CTest suite once; the tests that failed are run again only when every one of them is
# named in the list of known flaky tests (a shell pattern of the test's name, "|", the reason),
# up to two more times. It prints which tests needed another run and why; a failure of any test
# not in the list fails the run at once.
#   ctest-flaky.sh BUILD_DIR FLAKY_LIST [ctest options...]
set -uo pipefail
build=$1 list=$2
shift 2
ctest --test-dir "$build" --output-on-failure "$@"
status=$?
[ "$status" -eq 0 ] && exit 0
failed_log=$build/Testing/Temporary/LastTestsFailed.log
[ -s "$failed_log" ] || exit "$status"

# The reason a test is known to fail now and then, or nothing.
reason_of() {
    local name=$1 pattern reason
    while IFS='|' read -r pattern reason; do
        pattern=$(echo "$pattern" | sed 's/[[:space:]]*$//')
        case $pattern in ''|'#'*) continue ;; esac
        # shellcheck disable=SC2053
        [[ $name == $pattern ]] && { echo "${reason# }"; return; }
    done <"$list"
}

for round in 1 2; do
    mapfile -t failed < <(cut -d: -f2- "$failed_log")
    unknown=()
    for name in "${failed[@]}"; do
        [ -n "$(reason_of "$name")" ] || unknown+=("$name")
    done
    if [ ${#unknown[@]} -gt 0 ]; then
        echo "These tests failed and are not known to be flaky: ${unknown[*]}" >&2
        exit 1
    fi
    for name in "${failed[@]}"; do
        echo "Needed another run: $name ($(reason_of "$name"))"
    done
    regex=$(printf '%s\n' "${failed[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g; s/^/^/; s/$/$/' | paste -sd'|')
    ctest --test-dir "$build" --output-on-failure -R "$regex" "$@" && exit 0
done
echo "Known flaky tests failed three times in a row: $(cut -d: -f2- "$failed_log" | paste -sd' ')" >&2
exit 1

#!/usr/bin/env bash
# Checks the subjects of the commits since the rule was taken up: at most 72 characters, with a
# body for the rest. Run by the test command; .githooks/commit-msg checks a commit as it is made
# (git config core.hooksPath .githooks).
set -euo pipefail
cd "$(dirname "$0")/.."
# The last commit before the rule; older subjects stay as they were written.
base=cbeae10593513f8159904f31db5abe818a6f8ca4
if ! git rev-parse -q --verify "$base^{commit}" >/dev/null 2>&1; then
    echo "check-commits: the history does not reach $base (a shallow clone): nothing checked"
    exit 0
fi
long=$(git log --format='%h %s' "$base..HEAD" | awk 'length($0) - index($0, " ") > 72')
if [ -n "$long" ]; then
    echo "Commit subjects longer than 72 characters (put the rest in the body):" >&2
    echo "$long" >&2
    exit 1
fi

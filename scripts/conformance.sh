#!/usr/bin/env bash
# Runs the supabase-js conformance suite with Node's test runner against LORENTA_TEST_URL.
set -euo pipefail
dir=${1:?usage: conformance.sh DIR}
: "${LORENTA_TEST_URL:?LORENTA_TEST_URL is not set (run scripts/test.sh)}"
cd "$dir"
exec node --test --test-concurrency=1 ./*.test.mjs

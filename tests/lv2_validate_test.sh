#!/usr/bin/env bash
# The LV2 bundle's description checked against the LV2 schemas with lv2_validate (Debian's
# lv2-dev, which runs sord_validate from sordi): no errors in manifest.ttl, dsp.ttl and ui.ttl.
# Skipped (exit 77) when the tools are not installed.
# Usage: lv2_validate_test.sh BUNDLE_FOLDER
set -euo pipefail
bundle=$1

for tool in lv2_validate sord_validate; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool not found (Debian packages lv2-dev and sordi)"
        exit 77
    fi
done

output=$(cd "$bundle" && lv2_validate manifest.ttl dsp.ttl ui.ttl 2>&1) || true
errors=$(grep -c "^error:" <<<"$output" || true)
if [ "$errors" -ne 0 ]; then
    echo "FAIL: lv2_validate reports $errors errors:"
    grep -A3 "^error:" <<<"$output"
    exit 1
fi
if ! grep -q "^Found 0 errors" <<<"$output"; then
    echo "FAIL: lv2_validate did not finish:"
    echo "$output"
    exit 1
fi
echo "LV2 description valid: $(grep "^Found" <<<"$output")"
grep "^warning:" <<<"$output" || true

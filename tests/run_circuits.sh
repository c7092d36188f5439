#!/usr/bin/env bash
# Checks the verdict of every circuit of the fuzzer corpus with at most
# MAX_ANDS and gates against the corpus's ref.tsv (BDD invariant checking,
# with the given vantor flags).  Skips (status 77) when the corpus is absent.
#   run_circuits.sh VANTOR CORPUS_DIR MAX_ANDS [FLAG...]
set -u
vantor=$1
dir=$2
max_ands=$3
shift 3
if [[ ! -f $dir/ref.tsv ]]; then
  echo "corpus $dir not found: skipped"
  exit 77
fi
failed=0
checked=0
while IFS=$'\t' read -r file verdict _ _ _ ands; do
  [[ $file == file ]] && continue
  (( ands > max_ands )) && continue
  line=$(timeout 120 "$vantor" "$@" "$dir/$file" 2>&1 | grep -m1 -- '^-- invariant ')
  got=none
  [[ $line == *" is true" ]] && got=true
  [[ $line == *" is false" ]] && got=false
  checked=$((checked + 1))
  if [[ $got != "$verdict" ]]; then
    echo "$file: expected $verdict, got $got"
    failed=1
  fi
done < "$dir/ref.tsv"
echo "$checked circuits checked"
exit $failed

# Sourced by the bench drivers. cpu COMMAND...: runs it $repeat times under
# `timeout $limit` (output of the last in $tmp/out), prints the least CPU
# seconds (user + system) or "timeout". The caller sets repeat, limit, tmp.
cpu() {
  local best="" i t
  for ((i = 0; i < repeat; i++)); do
    /usr/bin/time -o "$tmp/time" -f '%U %S' timeout "$limit" "$@" >"$tmp/out" 2>/dev/null
    if [ $? -eq 124 ]; then echo timeout; return; fi
    t=$(tail -1 "$tmp/time" | awk '{ printf "%.2f", $1 + $2 }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}

# Sourced by the circuit memory benches. largest_circuits DIR N prints the
# paths of the circuits to measure, one a line: those named in ONLY (looked
# up in DIR and DIR/outliers), or else the N largest by AND gates of both.
largest_circuits() {
  local dir="$1" n="$2" name f
  if [ -n "${ONLY:-}" ]; then
    for name in $ONLY; do
      for f in "$dir/$name.aig" "$dir/outliers/$name.aig"; do [ -f "$f" ] && echo "$f"; done
    done
    return 0
  fi
  for f in "$dir"/*.aig "$dir"/outliers/*.aig; do
    [ -f "$f" ] && echo "$(head -c 200 "$f" | head -1 | awk '{ print ($6 == "" ? 0 : $6) }') $f"
  done | sort -rn | head -n "$n" | cut -d' ' -f2-
}

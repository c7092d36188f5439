#!/usr/bin/env bash
# Where the memory of reading a circuit goes: on the N largest circuits (by
# AND gates) of ../shared/bench/hwmcc and its outliers/, `read_aiger_model`
# alone runs under valgrind's heap profiler, and the heap at its peak is
# split by what allocated it:
#   parse    the circuit record (gates, symbols, the file's text)
#   names    the interned texts of the signals' names and their table
#   buckets  the node table's bucket array
#   conv     the converter's own tables (names by variable, gate bodies)
#   symbols  the symbol table's records, its table and declaration order,
#            the variables' types
#   layer    the layer's slot arrays
#   flat     the flat hierarchy (variables, assignment table, cells)
#   hrc      the module hierarchy's lists (what is not deferred)
#   other    everything else (the packages' fixed tables among them)
# beside the peak resident MB of a plain run, the resident MB of a session
# that reads nothing (`base`), and `nodes`: resident minus heap minus base,
# which is mostly the node records (their arenas are mapped outside the
# heap). Each column is MB, then bytes per AND gate or latch in brackets.
# Usage: bench/aiger_read_memory.sh [BUILD_DIR]; N (default 10), ONLY="a b".
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
dir="${HWMCC_DIR:-$root/../shared/bench/hwmcc}"
n="${N:-10}"
[ -d "$dir" ] || { echo "no corpus at $dir: skipped"; exit 0; }
command -v valgrind >/dev/null || { echo "no valgrind: skipped"; exit 0; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# shellcheck source=bench/largest_circuits.sh
source "$root/bench/largest_circuits.sh"
mapfile -t files < <(largest_circuits "$dir" "$n")

resident_mb() { /usr/bin/time -o "$tmp/time" -f '%M' "$@" >/dev/null 2>&1; awk '{ m = $1 } END { printf "%d", m / 1024 }' "$tmp/time"; }
echo quit >"$tmp/empty"
base=$(resident_mb "$build/app/vantor" -int -quiet <"$tmp/empty")

printf '%-16s %8s | %5s %5s %5s | %s\n' circuit signals rss base nodes "heap at the peak by part"
for f in "${files[@]}"; do
  name=$(basename "${f%.aig}")
  read -r gates latches <<<"$(head -c 200 "$f" | head -1 | awk '{ print $6, $4 }')"
  printf 'read_aiger_model -i %s\nquit\n' "$f" >"$tmp/script"
  rss=$(resident_mb "$build/app/vantor" -int -quiet <"$tmp/script")
  valgrind --tool=massif --depth=30 --threshold=0.1 --massif-out-file="$tmp/massif" \
    "$build/app/vantor" -int -quiet <"$tmp/script" >/dev/null 2>&1
  python3 - "$tmp/massif" "$name" "$((gates + latches))" "$rss" "$base" <<'EOF'
import re, sys
path, name, signals, rss, base = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
# The parts, each by the first function on an allocation's stack (from the
# allocation upwards) that names it.
parts = [('parse', ('aiger_read', 'aiger_add', 'vector<aiger_')), ('names', ('UStringMgr',)),
         ('buckets', ('NodeMgr::grow', 'NodeMgr_create')), ('symbols', ('SymbCache', 'fill_entry', 'resize_slots', 'SymbType_create')),
         ('layer', ('SymbLayer',)), ('flat', ('FlatHierarchy', 'Set_add', 'NodeSeq')), ('hrc', ('HrcNode',)),
         ('conv', ('process(Aig2Smv', 'Aig2Smv_', 'FlatModelBuilder'))]
lines = open(path).read().split('\n')
snapshots, current = [], None
for i, line in enumerate(lines):
    if line.startswith('mem_heap_B='):
        current = [int(line.split('=')[1]), None]
        snapshots.append(current)
    elif line.startswith('heap_tree=') and line != 'heap_tree=empty':
        current[1] = i + 1
peak = max((s for s in snapshots if s[1] is not None), key=lambda s: s[0])
totals = dict.fromkeys([p for p, _ in parts] + ['other'], 0)
# Walk the tree: every leaf's bytes go to the part of the first frame on
# its path that names one.
entry = re.compile(r'^( *)n(\d+): (\d+) (.*)$')
stack = []
for line in lines[peak[1]:]:
    m = entry.match(line)
    if not m:
        break
    depth, children, size, what = len(m.group(1)), int(m.group(2)), int(m.group(3)), m.group(4)
    del stack[depth:]
    stack.append(what)
    if children == 0 and depth > 0:
        part = 'other'
        for frame in stack[1:]:
            hit = next((p for p, keys in parts if any(k in frame for k in keys)), None)
            if hit:
                part = hit
                break
        totals[part] += size
heap = peak[0] / 2**20
cell = lambda mb: f"{mb:6.1f} ({mb * 2**20 / max(signals, 1):4.0f})"
cols = ' '.join(f"{p} {cell(b / 2**20)}" for p, b in totals.items())
print(f"{name:<16} {signals:8d} | {rss:5d} {base:5d} {max(rss - base - heap, 0):5.0f} | {cols}")
EOF
done

#!/usr/bin/env bash
# Figures before and after, side by side from one run: builds a benchmark at a base commit (in
# its own worktree, with this tree's bench/ copied in, so both run the same measurements) and
# in this tree, runs the two in turn (A, B, A, B ...), and prints the medians of every counter.
#
#   bench/compare.sh [-b base-commit (default main)] [-t target] [-r rounds] [-w base-worktree] [benchmark args...]
#   e.g. bench/compare.sh -r 3 --benchmark_filter='Reports'
set -euo pipefail

base=main
target=bench_stalls
rounds=3
basetree=${TMPDIR:-/tmp}/quorvel-bench-base
# Options end at the first argument that is not one of ours (the benchmark's own, "--name=...").
while [ $# -gt 0 ]; do
  case $1 in
    -b) base=$2; shift 2 ;;
    -t) target=$2; shift 2 ;;
    -r) rounds=$2; shift 2 ;;
    -w) basetree=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done

here=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
# Named in this tree ("HEAD" is this tree's, not the base worktree's).
base=$(git -C "$here" rev-parse --verify "$base^{commit}")
configure=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
           -DCMAKE_C_COMPILER_LAUNCHER=ccache -DQUORVEL_BUILD_BENCH=ON)

build() { # <source tree>
  [ -f "$1/build/build.ninja" ] || cmake -S "$1" -B "$1/build" "${configure[@]}" >/dev/null
  nice cmake --build "$1/build" -j4 --target "$target" >&2
}

if [ -d "$basetree" ]; then
  git -C "$basetree" checkout -q -f --detach "$base"
else
  git -C "$here" worktree add -q --detach "$basetree" "$base"
fi
git -C "$basetree" clean -fdq -- bench
rm -rf "$basetree/bench" && cp -r "$here/bench" "$basetree/bench"
echo "== building $target at $(git -C "$basetree" rev-parse --short HEAD) and in $here" >&2
build "$basetree"
build "$here"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((r = 1; r <= rounds; r++)); do
  for side in before after; do
    tree=$here
    [ $side = before ] && tree=$basetree
    echo "== round $r/$rounds: $side" >&2
    QT_QPA_PLATFORM=offscreen "$tree/build/bench/$target" --benchmark_out="$out/$side-$r.json" \
      --benchmark_out_format=json "$@" >"$out/$side-$r.log" 2>&1 || { cat "$out/$side-$r.log" >&2; exit 1; }
  done
done

echo "$target: $(git -C "$here" rev-parse --short "$base") (before) against $(git -C "$here" rev-parse --short HEAD)$(git -C "$here" diff --quiet HEAD || echo '+changes') (after), medians of $rounds interleaved rounds"
python3 - "$out" <<'EOF'
import glob, json, statistics, sys
from collections import defaultdict

figures = defaultdict(lambda: defaultdict(list))  # (action, size) -> "counter side" -> values
order = []
for path in sorted(glob.glob(sys.argv[1] + "/*.json")):
    side = path.rsplit("/", 1)[1].split("-")[0]
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        parts = b["run_name"].split("/") if "run_name" in b else b["name"].split("/")
        key = (parts[0].removeprefix("BM_Stall_").removeprefix("BM_"), parts[1] if len(parts) > 1 else "")
        if key not in order:
            order.append(key)
        if "stall_ms" not in b:  # a plain timing: its time per iteration
            figures[key][("time_" + b.get("time_unit", "ns"), side)].append(b["real_time"])
        for name, value in b.items():
            if name in ("stall_ms", "stall_cpu_ms", "wall_ms") or (isinstance(value, (int, float)) and name not in
                    ("family_index", "per_family_instance_index", "repetitions", "repetition_index",
                     "threads", "iterations", "real_time", "cpu_time")):
                figures[key][(name, side)].append(value)

def med(key, name, side):
    values = figures[key].get((name, side))
    if not values:
        return f"{'-':>10}"
    m = statistics.median(values)
    return f"{m:10.1f}" if abs(m) >= 10 else f"{m:10.3f}"

def value(key, name, side):
    values = figures[key].get((name, side))
    return statistics.median(values) if values else None

print(f"{'action':<26}{'size':>7}{'cpu before':>12}{'cpu after':>11}{'stall before':>14}{'stall after':>13}"
      f"{'wall before':>13}{'wall after':>12}  (ms; cpu: the GUI thread's most CPU time in one gap)")
for key in order:
    print(f"{key[0]:<26}{key[1]:>7}  {med(key, 'stall_cpu_ms', 'before')} {med(key, 'stall_cpu_ms', 'after')}"
          f"    {med(key, 'stall_ms', 'before')}   {med(key, 'stall_ms', 'after')}"
          f"   {med(key, 'wall_ms', 'before')}  {med(key, 'wall_ms', 'after')}")

# Growth per 4x: the figure at a size over the figure at a quarter of it, where both were run.
growth = []
for key in order:
    quarter = (key[0], str(int(key[1]) // 4)) if key[1].isdigit() and int(key[1]) % 4 == 0 else None
    if quarter in figures:
        growth.append((key, quarter))
if growth:
    print(f"\n{'growth per 4x':<26}{'sizes':>13}{'cpu before':>12}{'cpu after':>11}{'stall before':>14}{'stall after':>13}")
    for key, quarter in growth:
        def ratio(name, side):
            a, b = value(quarter, name, side), value(key, name, side)
            return f"{b / a:10.2f}x" if a and b is not None else f"{'-':>11}"
        print(f"{key[0]:<26}{quarter[1] + '->' + key[1]:>13} {ratio('stall_cpu_ms', 'before')}{ratio('stall_cpu_ms', 'after')}"
              f"   {ratio('stall_ms', 'before')}  {ratio('stall_ms', 'after')}")
extra = [(key, name) for key in order for name in sorted({n for n, _ in figures[key]}) if name not in ("stall_ms", "stall_cpu_ms", "wall_ms")]
if extra:
    print(f"\n{'other counters':<50}{'before':>10}{'after':>10}")
    for key, name in extra:
        print(f"{key[0] + ' ' + key[1] + ' ' + name:<50}{med(key, name, 'before')}{med(key, name, 'after')}")
EOF

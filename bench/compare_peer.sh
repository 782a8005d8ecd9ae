#!/usr/bin/env bash
# Reading speed and memory of the batch program beside a peer PBN parser.
#
# Makes two inputs of about 20 MB from the outside test data, then runs, each
# bound to one core and several times in alternation:
#   ours read:   quorvel FILE /noui
#   ours save:   quorvel FILE /noui /save OUT
#   peer read:   the npm "pbn" stream parser, every object consumed
#   peer write:  the same, every object written out as a JSON line
#   floor:       reading the file and counting its line ends (memchr speed)
# and prints the medians of the processor times, the ratios and the peak RSS
# (/usr/bin/time -v).
# Then, ours only: the LIN import of 3,400 copies of the club LIN file and a
# file of one million [Board]-only lines, as peak RSS over the file size and
# per board (above a one-board file's RSS).
#
# With QV_EARLIER_PROGRAM set to an earlier build of the program, its read is
# measured in the same runs and its figures printed beside ours.
#
# The peer is installed with npm into the build folder, for this benchmark
# only; no test or CI run uses it.
#
# Usage: bench/compare_peer.sh BUILD_DIR [RUNS] [CPU]
#   BUILD_DIR  a Release build with app/quorvel (e.g. build/release)
#   RUNS       paired runs per figure (default 7)
#   CPU        the core to bind to (default 7)

set -euo pipefail

build=$(cd "${1:?usage: compare_peer.sh BUILD_DIR [RUNS] [CPU]}" && pwd)
runs=${2:-7}
cpu=${3:-7}
here=$(cd "$(dirname "$0")" && pwd)
testdata=${QV_TESTDATA:-$here/../../shared/testdata}
[ -d "$testdata/pbn-real" ] || testdata=$here/../../../shared/testdata
program=${QV_PROGRAM:-$build/app/quorvel}
earlier=${QV_EARLIER_PROGRAM:-}
work=$build/bench-peer
mkdir -p "$work"

# The peer parser, once.
if [ ! -d "$work/node_modules/pbn" ]; then
    npm install --no-audit --no-fund --silent --prefix "$work" pbn >/dev/null
fi
cat >"$work/peer.js" <<'EOF'
// Reads a PBN file with the "pbn" stream parser; with a second argument
// writes every object it gives as a JSON line.
const fs = require('fs');
const pbn = require('pbn');
const out = process.argv[3] ? fs.createWriteStream(process.argv[3]) : null;
let count = 0;
const stream = fs.createReadStream(process.argv[2]).pipe(pbn());
stream.on('data', (data) => {
    ++count;
    if (out)
        out.write(JSON.stringify(data) + '\n');
});
stream.on('error', (err) => { process.stderr.write(err.message + '\n'); process.exit(1); });
stream.on('end', () => {
    if (out)
        out.end(() => process.stdout.write(count + '\n'));
    else
        process.stdout.write(count + '\n');
});
EOF

# Concatenates the given files (a blank line after each) until the result
# reaches 20 MB.
make_input() {
    local out=$1
    shift
    [ -s "$out" ] && return
    local one=$work/one.tmp
    : >"$one"
    for f in "$@"; do
        cat "$f" >>"$one"
        printf '\n' >>"$one"
    done
    local size copies
    size=$(stat -c %s "$one")
    copies=$(((20 * 1024 * 1024 + size - 1) / size))
    : >"$out"
    for ((i = 0; i < copies; ++i)); do cat "$one"; done >>"$out"
    rm -f "$one"
}

# Club results without auctions or play, and real files with some.
make_input "$work/tags-only.pbn" "$testdata/pbn-real/Hazlemere_Trophy.pbn" "$testdata/pbn-real/Wed_Individual.pbn"
make_input "$work/real.pbn" "$testdata"/pbn-real/*.pbn

# Processor seconds (user and system: the machine may be shared, so time
# spent waiting for the core is not counted) and peak RSS (kB) of one
# command, bound to the core.
measure() {
    local log=$work/time.log
    /usr/bin/time -v -o "$log" taskset -c "$cpu" "$@" >/dev/null 2>"$work/stderr.log" || {
        echo "failed: $*" >&2
        cat "$work/stderr.log" >&2
        exit 1
    }
    local user sys rss
    user=$(sed -n 's/.*User time (seconds): //p' "$log")
    sys=$(sed -n 's/.*System time (seconds): //p' "$log")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
    awk -v u="$user" -v s="$sys" -v r="$rss" 'BEGIN { printf "%.3f %s\n", u + s, r }'
}

median() {
    sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}

export QT_QPA_PLATFORM=offscreen
export HOME=$work/home
mkdir -p "$HOME"

printf '%-10s %8s %8s %8s %8s %8s | %6s %6s | %7s %7s %7s\n' input MB ours-r ours-rs peer-r peer-rw \
    r-ratio rs-rat rss/file peer/f floor-ms
for name in tags-only real; do
    in=$work/$name.pbn
    bytes=$(stat -c %s "$in")
    declare -a ours_r=() ours_s=() peer_r=() peer_w=() floor=() rss_r=() rss_s=() rss_p=() early_r=() rss_e=()
    for ((k = 0; k < runs; ++k)); do
        # The earlier build goes first in every other round: a process that
        # starts right after another freed much memory pays more for its own.
        if [ -n "$earlier" ] && ((k % 2)); then
            read -r t m < <(measure "$earlier" "$in" /noui)
            early_r+=("$t"); rss_e+=("$m")
        fi
        read -r t m < <(measure "$program" "$in" /noui)
        ours_r+=("$t"); rss_r+=("$m")
        if [ -n "$earlier" ] && ! ((k % 2)); then
            read -r t m < <(measure "$earlier" "$in" /noui)
            early_r+=("$t"); rss_e+=("$m")
        fi
        read -r t m < <(measure node "$work/peer.js" "$in")
        peer_r+=("$t"); rss_p+=("$m")
        read -r t m < <(measure "$program" "$in" /noui /save "$work/out.pbn")
        ours_s+=("$t"); rss_s+=("$m")
        read -r t m < <(measure node "$work/peer.js" "$in" "$work/out.json")
        peer_w+=("$t")
        floor+=("$(taskset -c "$cpu" python3 -c '
import sys, time
start = time.process_time()
with open(sys.argv[1], "rb") as f:
    lines = f.read().count(b"\n")
print(f"{time.process_time() - start:.4f}")' "$in")")
    done
    mr=$(printf '%s\n' "${ours_r[@]}" | median)
    ms=$(printf '%s\n' "${ours_s[@]}" | median)
    pr=$(printf '%s\n' "${peer_r[@]}" | median)
    pw=$(printf '%s\n' "${peer_w[@]}" | median)
    fl=$(printf '%s\n' "${floor[@]}" | median)
    rr=$(printf '%s\n' "${rss_r[@]}" "${rss_s[@]}" | sort -n | tail -1)
    rp=$(printf '%s\n' "${rss_p[@]}" | sort -n | tail -1)
    awk -v n="$name" -v b="$bytes" -v mr="$mr" -v ms="$ms" -v pr="$pr" -v pw="$pw" -v rr="$rr" -v rp="$rp" -v fl="$fl" \
        'BEGIN { printf "%-10s %8.1f %8.3f %8.3f %8.3f %8.3f | %6.2f %6.2f | %7.2f %7.2f %7.1f\n",
                 n, b / 1048576, mr, ms, pr, pw, pr / mr, pw / ms, rr * 1024 / b, rp * 1024 / b, fl * 1000 }'
    if [ -n "$earlier" ]; then
        er=$(printf '%s\n' "${early_r[@]}" | median)
        re=$(printf '%s\n' "${rss_e[@]}" | sort -n | tail -1)
        ro=$(printf '%s\n' "${rss_r[@]}" | sort -n | tail -1)
        awk -v n="$name" -v b="$bytes" -v mr="$mr" -v er="$er" -v pr="$pr" -v re="$re" -v ro="$ro" \
            'BEGIN { printf "%-10s earlier build: read %.3f s (peer/earlier %.2f, earlier/ours %.2f), read rss/file %.2f (ours %.2f)\n",
                     n, er, pr / er, er / mr, re * 1024 / b, ro * 1024 / b }'
    fi
done
echo "ratios: peer time / our time (>1: we are faster); rss/file: our peak RSS over the file size"

# Ours only: the LIN import and a board's fixed cost.
make_repeated() {
    local out=$1 copies=$2 file=$3
    [ -s "$out" ] && return
    for ((i = 0; i < copies; ++i)); do cat "$file"; done >"$out"
}
make_repeated "$work/club.lin" 3400 "$testdata/lin/club-boards.lin"
[ -s "$work/boards-only.pbn" ] || seq 1 1000000 | awk '{ printf "[Board \"%d\"]\n", $1 }' >"$work/boards-only.pbn"
printf '[Board "1"]\n' >"$work/one-board.pbn"
one_rss() {
    local best=
    for ((k = 0; k < runs; ++k)); do
        read -r _ m < <(measure "$@")
        best=$(printf '%s\n' $best "$m" | sort -n | tail -1)
    done
    echo "$best"
}
base=$(one_rss "$program" "$work/one-board.pbn" /noui)
printf '%-12s %8s %8s %8s %10s %10s\n' input MB read-s rss-MB rss/file B/board
for entry in "club.lin 40800" "boards-only.pbn 1000000"; do
    set -- $entry
    in=$work/$1
    boards=$2
    bytes=$(stat -c %s "$in")
    declare -a times=() rss=()
    for ((k = 0; k < runs; ++k)); do
        read -r t m < <(measure "$program" "$in" /noui)
        times+=("$t"); rss+=("$m")
    done
    t=$(printf '%s\n' "${times[@]}" | median)
    m=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
    awk -v n="$1" -v b="$bytes" -v t="$t" -v m="$m" -v base="$base" -v boards="$boards" \
        'BEGIN { printf "%-12s %8.1f %8.3f %8.1f %10.2f %10.1f\n", n, b / 1048576, t, m / 1024, m * 1024 / b,
                 (m - base) * 1024 / boards }'
done
echo "B/board: peak RSS above a one-board file's ($base kB), per board"

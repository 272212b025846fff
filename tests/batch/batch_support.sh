# shellcheck shell=bash disable=SC2154  # suite: set by the caller
# Shared by the batch runners' tests (sourced): failing and skipping, generated records, the
# program's table from a single run, and waiting for an event.
# The caller sets `suite` (the name in messages) before sourcing.

fail() {
  echo "$suite: FAIL: $*" >&2
  exit 1
}

skip() {
  echo "$suite: skipped: $*"
  exit 77
}

# A 33-wave record of `samples` rows at time step `dt`: decaying sines, different for every wave
# and every seed. Rows end in CR LF, as records made on Windows do.
make_record() {  # path samples [seed] [dt]
  awk -v n="$2" -v seed="${3:-1}" -v dt="${4:-0.01}" 'BEGIN {
    printf "time(s)"
    for (j = 1; j <= 33; j++) printf ",acc%02d(gal)", j
    printf "\r\n"
    for (i = 0; i < n; i++) {
      t = i * dt
      printf "%.4f", t
      for (j = 1; j <= 33; j++) {
        a = sin((5 + j / 3) * t + seed * j) + 0.5 * sin((17 + j) * t + 2 * seed)
        printf ",%.3f", 150 * exp(-0.3 * t) * a
      }
      printf "\r\n"
    }
  }' >"$1"
}

# The table of one run of `program` on `record` at `damping`, in a folder of its own, to `table`.
single_run() {  # program record damping table [runner...]
  local program=$1 record=$2 damping=$3 table=$4 dir
  shift 4
  dir=$(mktemp -d)
  cp "$record" "$dir/r.csv"
  printf 'r.csv\n%s\nt.csv\n' "$damping" >"$dir/answers"
  (cd "$dir" && "$@" "$program" <answers >/dev/null 2>&1) ||
    { rm -rf "$dir"; fail "a single run of $program on $record failed"; }
  mv "$dir/t.csv" "$table"
  rm -rf "$dir"
}

# Waits, up to `seconds`, until `command...` succeeds: polled every 50 ms.
wait_for() {  # seconds description command...
  local limit=$1 what=$2 deadline=$((SECONDS + $1))
  shift 2
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "waited $limit s in vain for $what"
    sleep 0.05
  done
}

# The files of a folder tree, one per line with its kind (a line break in a name shown as ?), for
# before/after comparisons.
listing() {  # folder
  (cd "$1" && find . -mindepth 1 -printf '%y %p\0' | tr '\n\0' '?\n' | LC_ALL=C sort)
}

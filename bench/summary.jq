# Markdown tables from robotnav_bench's JSON output (run with repetitions): the medians of the
# CPU times, each operation beside its baseline and the ratio of the two.
#   jq -r -f bench/summary.jq benchmarks.json

def micros:
  if .time_unit == "ns" then .cpu_time / 1000
  elif .time_unit == "us" then .cpu_time
  elif .time_unit == "ms" then .cpu_time * 1000
  else .cpu_time * 1000000 end;
# n decimals, trailing zeros kept off
def dec(n): (. * pow(10; n) | round) / pow(10; n) | tostring;
def ratio($a; $b): if $a and $b then ($a | micros) / ($b | micros) | dec(2) else "-" end;
def time($x; $scale; $n): if $x then ($x | micros) / $scale | dec($n) else "-" end;

(.benchmarks
  | map(select(.aggregate_name == "median" and (.error_occurred | not)))
  | map({key: .run_name, value: .}) | from_entries) as $m
| ($m | keys_unsorted) as $names
| [
    "Step (`advance` with no key held, at the pose the robot settles in from the start), and the",
    "sensor fan of the start pose alone, cast with the plain ray and with the wide one; the baseline",
    "reads the map byte and reads and writes the grid cell of every on-map sample of the same fan:",
    "",
    "| case | fan samples | step (µs) | step per sample (ns) | fan, plain (µs) | fan, wide (µs) | wide per ray (ns) | wide per sample (ns) | plain / wide | baseline (µs) |",
    "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ($names[] | select(startswith("step/")) | ltrimstr("step/") as $c
      | $m["step/" + $c] as $s | $m["fan/plain/" + $c] as $p | $m["fan/wide/" + $c] as $w
      | $m["fan_baseline/" + $c] as $b
      | "| \($c) | \($s.samples) | \(time($s; 1; 1)) | \(time($s; $s.samples / 1000; 2)) | \(time($p; 1; 1)) | \(time($w; 1; 1)) | \(time($w; 133 / 1000; 0)) | \(time($w; $s.samples / 1000; 2)) | \(ratio($p; $w)) | \(time($b; 1; 1)) |"),
    "",
    "Texture bytes (`fillTexture`, no upload; blink off at 0 ms, on at 2000 ms; the baseline",
    "copies the grid into the texture, and with the blink on combines each byte with the map's",
    "blue byte):",
    "",
    "| case | compose (µs) | per pixel (ns) | baseline (µs) | compose / baseline |",
    "|---|---:|---:|---:|---:|",
    ($names[] | select(startswith("texture/")) | ltrimstr("texture/") as $c
      | $m["texture/" + $c] as $s | $m["texture_baseline/" + $c] as $b
      | "| \($c | sub("/"; " ")) | \(time($s; 1; 1)) | \(time($s; $s.pixels / 1000; 3)) | \(time($b; 1; 1)) | \(ratio($s; $b)) |"),
    "",
    "World construction (`RobotWorld` from the file plus `mapPicture`) against decoding the",
    "same file alone (`loadMapFile`):",
    "",
    "| map | construct (ms) | decode (ms) | construct / decode | construct - decode (ms) |",
    "|---|---:|---:|---:|---:|",
    ($names[] | select(startswith("construct/")) | ltrimstr("construct/") as $c
      | $m["construct/" + $c] as $s | $m["decode/" + $c] as $b
      | "| \($c) | \(time($s; 1000; 2)) | \(time($b; 1000; 2)) | \(ratio($s; $b)) | \(if $b then (($s | micros) - ($b | micros)) / 1000 | dec(2) else "-" end) |"),
    "",
    "Coverage bookkeeping, the robot spinning on the spot. Paired: each iteration a simulated",
    "second of steps alone, then one with the bookkeeping, each timed; the ratio of the totals is",
    "the step with it against the step without it. The bookkeeping is the reachable count's update",
    "(`Coverage::update`) or all of coverage.csv's work (`CoverageFile::add`: the update, the",
    "shares' times and a row of whole-grid counts each simulated second). Alone: the same after",
    "a step, without the step:",
    "",
    "| case | bookkeeping | step alone (µs) | step with it (µs) | with / without | alone (µs) |",
    "|---|---|---:|---:|---:|---:|",
    ($names[] | select(startswith("coverage/paired/")) | ltrimstr("coverage/paired/") as $c
      | $m["coverage/paired/" + $c] as $p | $m["coverage/alone/" + $c] as $a
      | ($c | split("/")) as $parts
      | "| \($parts[1]) | \(if $parts[0] == "update" then "update" else "coverage.csv" end) | \($p.step_us | dec(1)) | \($p.kept_us | dec(1)) | \($p.ratio | dec(3)) | \(time($a; 1; 2)) |"),
    "",
    "The frontier explorer (`robotnav-frontier`'s `Explorer`) answering every state line of its",
    "own run of 300 simulated seconds on the bundled map from the default start (30000 exchanges,",
    "each line read and answered), against reading the same lines alone:",
    "",
    "| case | answer per exchange (µs) | reading alone per exchange (µs) | answer / reading |",
    "|---|---:|---:|---:|",
    ($names[] | select(startswith("frontier/answer_")) | ltrimstr("frontier/answer_") as $c
      | $m["frontier/answer_" + $c] as $s | $m["frontier/read_" + $c] as $b
      | "| \($c) | \($s.us_per_exchange | dec(1)) | \(if $b then $b.us_per_exchange | dec(2) else "-" end) | \(if $b then $s.us_per_exchange / $b.us_per_exchange | dec(1) else "-" end) |")
  ]
| .[]

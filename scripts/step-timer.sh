# Sourced by the Windows build scripts: begin NAME ... end NAME prints the step's time.
step_start=0
begin() {
    step_start=$EPOCHREALTIME
    echo "== $1"
}
end() {
    awk -v name="$1" -v from="$step_start" -v to="$EPOCHREALTIME" \
        'BEGIN { printf "== %s: %.1f s\n", name, to - from }'
}

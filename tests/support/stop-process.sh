# Sourced by the scripts that run a test under a display server of its own.
# stop PID: stops a process, by force when it does not go within 5 s.
stop() {
    kill "$1" 2>/dev/null || return 0
    i=0
    while kill -0 "$1" 2>/dev/null && [ $i -lt 50 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    kill -9 "$1" 2>/dev/null
}

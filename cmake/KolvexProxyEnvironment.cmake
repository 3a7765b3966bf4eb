# The proxy settings every test run finds in its environment. libcurl takes its proxy from the environment whenever
# the HTTP module sets none of its own, as the engine's does.

# The proxy address of every automation run: the discard port of the loopback address, where nothing listens. A
# request to anywhere but this machine fails at once and visibly.
set(KOLVEX_PROXY_TRAP "http://127.0.0.1:9")

# The hosts that skip any proxy: the tests' own servers on this machine (the fake service, the sign-in listener, the
# test hosts). Set for the automation runs and the GoogleTest programs alike, so a developer's own proxy settings
# never take their loopback requests elsewhere.
set(KOLVEX_NO_PROXY "127.0.0.1,localhost")

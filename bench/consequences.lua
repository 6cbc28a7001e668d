-- POST /api/parts/consequences with the 500 part keys that bench/run.sh puts into
-- BENCH_CONSEQUENCES_BODY.
wrk.method = "POST"
wrk.body = os.getenv("BENCH_CONSEQUENCES_BODY")
wrk.headers["Content-Type"] = "application/json"

-- POST /api/login with the body that bench/run.sh puts into BENCH_LOGIN_BODY.
wrk.method = "POST"
wrk.body = os.getenv("BENCH_LOGIN_BODY")
wrk.headers["Content-Type"] = "application/json"

# shellcheck shell=bash disable=SC2154  # run.sh sets the work folder, server, token and helpers
# The sweep of bench/run.sh (MODE=sweep), sourced by it once the server runs and the token is
# there: every GET route of the route table (docs/routes.md, which tests/programs/routetable.cpp
# writes from the routes the server registers, so a route added later joins by itself), with
# the query items it declares filled from the seeded business, each asked once, again, and again
# after a write to what it reads, each beside a /api/health request every 20 ms on another
# connection (bench_hol); then the big writes. It prints a Markdown table: route (and what it was
# asked) | first ms | again ms | after a write ms | the longest a health request waited | bound,
# "(over)" beside a bound that health wait passed. The bound is 200 ms, 100 ms on PostgreSQL at
# up to 100,000 parts.
#
# Arguments: "<arg>" after a collection is its record with the most rows under it (the part
# with the most lots, the product with the longest bill, the order with the most lines, the job
# with the most assemblies, ...), or the first record the collection lists; "table" and "key"
# (an owned list) the owner whose list is the longest of the records above; "search" a word and
# two words that match many rows (also "filter"); "limit" 1000; "year" 2025; "part",
# "product" and "machine" as "<arg>". CASES picks routes by words of their paths.

# shellcheck source=bench/headofline.sh
source "$root/bench/headofline.sh"

# The first column of each row of a statement on the seeded database, a line each.
sweep_rows() {
    if [ "$db_kind" = postgres ]; then
        PGPASSWORD="$VELLART_TEST_PG_PASSWORD" psql -qtAX "${pg_client[@]}" -d "$db" -c "$1"
    else
        sqlite3 "$db" "$1"
    fi
}

# One value: the first column of the first row.
sweep_sql() { sweep_rows "$1" | head -1; }

# The first column of each row as a JSON list of texts.
sweep_json_list() { sweep_rows "$1" | jq -Rsc 'split("\n") | map(select(length > 0))'; }

# The record of a table with the most rows of another under it.
sweep_most() { sweep_sql "SELECT $2 FROM $1 WHERE $2 <> '' GROUP BY $2 ORDER BY COUNT(*) DESC, $2 LIMIT 1"; }

sweep_get() { curl -sk --max-time 600 -H "Authorization: Bearer $token" "https://127.0.0.1:$server_port$1"; }

# The ID of the first record a collection lists.
sweep_first_id() {
    sweep_get "$1?limit=1" | jq -r 'first(.[] | arrays) | .[0] | to_entries |
        map(select(.key | test("^id$|Id$"))) | .[0].value // empty' 2>/dev/null
}

declare -A sweep_arg
sweep_pick_arguments() {
    sweep_arg[parts]="$(sweep_most VL_PartInventory PartID)"
    sweep_arg[products]="$(sweep_most VL_ProductParts ProductID)"
    sweep_arg[customer-orders]="$(sweep_most VL_CustomerOrderLines OrderID)"
    sweep_arg[purchase-orders]="$(sweep_most VL_PurchaseOrderLines OrderID)"
    sweep_arg[jobs]="$(sweep_most VL_Assemblies JobID)"
    sweep_arg[assembly-templates]="$(sweep_most VL_Assemblies TemplateID)"
    sweep_arg[machines]="$(sweep_most VL_Schedule MachineID)"
    sweep_arg[assemblies]="$(sweep_sql "SELECT OwnerID FROM VL_Schedule WHERE OwnerTable = 'assemblies' GROUP BY OwnerID ORDER BY COUNT(*) DESC, OwnerID LIMIT 1")"
    sweep_arg[product-lots]="$(sweep_most VL_ProductInventory ProductID)"
}

# The argument of a collection: picked above, else its first record.
sweep_argument() {
    local collection="$1"
    if [ -z "${sweep_arg[$collection]:-}" ]; then
        sweep_arg[$collection]="$(sweep_first_id "/api/$collection")"
    fi
    echo "${sweep_arg[$collection]}"
}

# The owners an owned list is tried with: the table's collection key and the record.
sweep_owners() {
    local collection key
    for collection in parts products customer-orders purchase-orders jobs assemblies assembly-templates machines \
        customers suppliers manufacturers machine-groups job-templates; do
        # camelCase collection key from the path
        key="$(echo "$collection" | sed -E 's/-([a-z])/\U\1/g')"
        echo "$key $(sweep_argument "$collection")"
    done
}

# The owner whose list of that route is the longest: "table=...&key=...".
sweep_owner_query() {
    local path="$1" best="" best_size=-1 table key size status
    while read -r table key; do
        [ -n "$key" ] || continue
        read -r status size <<<"$(curl -sk -o /dev/null --max-time 600 -w '%{http_code} %{size_download}' \
            -H "Authorization: Bearer $token" "https://127.0.0.1:$server_port$path?table=$table&key=$key")"
        if [ "$status" = 200 ] && [ "$size" -gt "$best_size" ]; then
            best="table=$table&key=$key"
            best_size="$size"
        fi
    done < <(sweep_owners)
    echo "$best"
}

# The GET routes of the route table, in its order.
sweep_routes() { awk -F'`' '/^\| GET \| `/ { print $2 }' "$root/docs/routes.md"; }

# The query items a route declares (name, and "required" when it is), from the route table.
sweep_query_items() {
    awk -v want="#### GET \`$1\`" '
        /^#### / { on = ($0 == want) }
        on && /^- query `/ { split($0, p, "`"); print p[2] (index($0, "required") ? " required" : "") }' \
        "$root/docs/routes.md"
}

# What a route reads, for its write: part, lot, product-lot, assembly or schedule (headofline.sh).
sweep_write_kind() {
    case "$1" in
    /api/schedule*) echo schedule ;;
    /api/part-inventory* | /api/stock-* | /api/make-list* | /api/reorder-list* | /api/order-shortages*) echo lot ;;
    /api/product-inventory* | /api/product-stock* | /api/product-sales* | /api/product-margins*) echo product-lot ;;
    /api/parts* | /api/part-* | /api/categories* | /api/manufacturer* | /api/suppliers*) echo part ;;
    /api/assembl* | /api/jobs* | /api/job-* | /api/machine* | /api/template-* | /api/waste*) echo assembly ;;
    *) echo lot ;;
    esac
}

# The requests of one route: its path with "<arg>" filled, once plain (a large page where it
# takes a limit) and once for each search word; empty when an argument cannot be had.
sweep_requests() {
    local route="$1" collection item required items=() needed=() base="" search=0 filter=0 value optional=0
    local path="$route"
    while [[ "$path" == *"<arg>"* ]]; do
        collection="${path%%/<arg>*}"
        collection="${collection##*/}"
        value="$(sweep_argument "$collection")"
        [ -n "$value" ] || return 0
        path="${path/<arg>/$value}"
    done
    while read -r item required; do
        [ -n "$item" ] || continue
        value=""
        case "$item" in
        table) value="$(sweep_owner_query "$path")"; [ -n "$value" ] || return 0; required=required ;;
        key | search | filter | from | group) ;;
        limit) items+=("limit=1000") ;;
        year) value="year=2025" ;;
        part) value="part=$(sweep_argument parts)" ;;
        product) value="product=$(sweep_argument product-lots)" ;;
        machine) value="machine=$(sweep_argument machines)" ;;
        *) [ -z "$required" ] || return 0 ;;
        esac
        [ "$item" = search ] && search=1
        [ "$item" = filter ] && filter=1
        [ -n "$value" ] || continue
        items+=("$value")
        if [ -n "$required" ]; then needed+=("$value"); else optional=1; fi
    done < <(sweep_query_items "$route")
    base="$(IFS='&'; echo "${items[*]}")"
    echo "$path${base:+?$base}"
    # Without the optional record (a part's lots, a machine's runs): the whole list's large page.
    if [ "$optional" = 1 ]; then
        base="$(IFS='&'; echo "${needed[*]}")"
        [[ " ${items[*]} " == *" limit=1000 "* ]] && base="${base:+$base&}limit=1000"
        echo "$path${base:+?$base}"
    fi
    local word name=search
    [ "$search" = 1 ] || name=filter
    if [ "$search" = 1 ] || [ "$filter" = 1 ]; then
        # The first page of a search, as a user asks it: without the large page and the optional record.
        base="$(IFS='&'; echo "${needed[*]}")"
        for word in "${sweep_words[@]}"; do
            echo "$path?$name=$(jq -rn --arg w "$word" '$w | @uri')${base:+&$base}"
        done
    fi
}

# One word and two that match many rows of the seeded business: names, descriptions and lots.
sweep_words=("steel" "pack of" "Rack 5")

sweep_bound() {
    if [ "$db_kind" = postgres ] && [ "$parts" -le 100000 ]; then echo 100; else echo 200; fi
}

# A request beside the health probe: "status ms health-ms".
sweep_request() {
    local method="$1" path="$2" payload="${3:-}" args=()
    [ -n "$payload" ] && args=(--body "$payload")
    "$build/bench/bench_hol" --port "$server_port" --token "$token" --method "$method" --every-ms 20 \
        "${args[@]}" "$path" 2>/dev/null | awk '{ print $1, $2, $3 ($5 ~ /^2/ ? "" : "!") }' || echo "0 - -"
}

sweep_cell() { if [[ "$1" == 2* ]]; then echo "$2"; else echo "$2 ($1)"; fi; }

sweep_line() {
    local label="$1" bound="$2" over="$3"
    shift 3
    local mark=""
    awk -v o="$over" -v b="$bound" 'BEGIN { exit !(o + 0 > b + 0) }' && mark=" (over)"
    echo "| $label | $* | $over | $bound$mark |"
}

run_sweep() {
    local bound route request chosen=() want status ms health first again after waited over=()
    bound="$(sweep_bound)"
    command -v jq >/dev/null 2>&1 || { echo "bench: jq is needed" >&2; exit 1; }
    [ "$db_kind" = postgres ] || command -v sqlite3 >/dev/null 2>&1 || { echo "bench: sqlite3 is needed" >&2; exit 1; }
    sweep_pick_arguments
    while read -r route; do
        if [ -n "${CASES:-}" ]; then
            for want in $CASES; do [[ "$route" == *"$want"* ]] && chosen+=("$route") && break; done
        else
            chosen+=("$route")
        fi
    done < <(sweep_routes)
    echo
    echo "sweep: $parts parts on $db_kind, ${#chosen[@]} GET routes of the route table ($(nproc) CPUs)"
    echo "load before: $(uptime)"
    echo "arguments: $(for k in "${!sweep_arg[@]}"; do printf '%s=%s ' "$k" "${sweep_arg[$k]}"; done)"
    echo "ms from the request sent to its answer's last byte; health: the longest a /api/health sent every 20 ms on"
    echo "another connection waited beside the three (\"!\" when one was not answered)"
    echo
    echo "| route | first ms | again ms | after a write ms | health waited ms | bound |"
    echo "|---|---|---|---|---|---|"
    for route in "${chosen[@]}"; do
        local requests=()
        mapfile -t requests < <(sweep_requests "$route")
        if [ ${#requests[@]} -eq 0 ]; then
            echo "| GET $route | not asked: the seeded business has no record for it | | | | |"
            continue
        fi
        for request in "${requests[@]}"; do
            waited=0
            read -r status ms health <<<"$(sweep_request GET "$request")"
            first="$(sweep_cell "$status" "$ms")"
            waited="$(awk -v a="$waited" -v b="$health" 'BEGIN { print (b + 0 > a + 0) ? b : a }')"
            read -r status ms health <<<"$(sweep_request GET "$request")"
            again="$(sweep_cell "$status" "$ms")"
            waited="$(awk -v a="$waited" -v b="$health" 'BEGIN { print (b + 0 > a + 0) ? b : a }')"
            hol_write "$(sweep_write_kind "$route")"
            read -r status ms health <<<"$(sweep_request GET "$request")"
            after="$(sweep_cell "$status" "$ms")"
            waited="$(awk -v a="$waited" -v b="$health" 'BEGIN { print (b + 0 > a + 0) ? b : a }')"
            sweep_line "GET $request" "$bound" "$waited" "$first | $again | $after"
        done
    done
    sweep_writes "$bound"
    echo
    echo "server peak memory (VmHWM): $(peak_mb "$server_pid") MB"
    echo "load after: $(uptime)"
}

# The big writes, each once beside the health probe: a job of the most assemblies reserved,
# released and cloned; purchase orders drafted from the reorder list for 1 and 200 parts, and a
# refusal; the purchase order of the most lines received; 200 lots deleted at once; the part with the most lots
# deleted with them (last: it takes them away).
sweep_writes() {
    local bound="$1" job part lots parts_on_list body status ms health order lines
    job="$(sweep_argument jobs)"
    part="$(sweep_argument parts)"
    echo
    echo "| write | ms | | | health waited ms | bound |"
    echo "|---|---|---|---|---|---|"
    sweep_write_line() {
        local label="$1" method="$2" path="$3" body="${4:-}"
        read -r status ms health <<<"$(sweep_request "$method" "$path" "$body")"
        sweep_line "$label" "$bound" "$health" "$(sweep_cell "$status" "$ms") | |"
    }
    sweep_write_line "POST /api/jobs/$job/reserve" POST "/api/jobs/$job/reserve" '{}'
    sweep_write_line "POST /api/jobs/$job/release" POST "/api/jobs/$job/release" '{}'
    sweep_write_line "POST /api/jobs/$job/clone" POST "/api/jobs/$job/clone" '{}'
    # Parts the list would order from a supplier, not yet on an open purchase order.
    parts_on_list="$(sweep_get /api/reorder-list | jq -c '[.parts[]? | select(.supplierId != "" and .drafted == "0") | .partId]')"
    sweep_write_line "POST /api/reorder-list/purchase-orders (1 part)" POST /api/reorder-list/purchase-orders \
        "$(jq -c '{parts: .[0:1]}' <<<"$parts_on_list")"
    sweep_write_line "POST /api/reorder-list/purchase-orders (200 parts)" POST /api/reorder-list/purchase-orders \
        "$(jq -c '{parts: .[1:201]}' <<<"$parts_on_list")"
    sweep_write_line "POST /api/reorder-list/purchase-orders (refused)" POST /api/reorder-list/purchase-orders \
        "{\"parts\":[\"$part\"]}"
    # The order with the most lines, placed first (untimed): only a placed order is received.
    order="$(sweep_argument purchase-orders)"
    if [ -n "$order" ]; then
        status="$(curl -sk -o "$work/place.out" -w '%{http_code}' -X POST -H "Authorization: Bearer $token" \
            -H 'Content-Type: application/json' -d '{}' "https://127.0.0.1:$server_port/api/purchase-orders/$order/place")"
        [[ "$status" == 2* ]] || echo "  placing $order answered $status: $(head -c 300 "$work/place.out")" >&2
        # Its lines with something outstanding, one piece of each.
        lines="$(sweep_json_list "SELECT ID FROM VL_PurchaseOrderLines WHERE OrderID = '$order' AND CAST(Quantity AS REAL) >= CAST(COALESCE(NULLIF(Received, ''), '0') AS REAL) + 1 ORDER BY ID" |
            jq -c 'map({lineId: ., quantity: "1"})')"
        sweep_write_line "POST /api/purchase-orders/$order/receive ($(jq length <<<"$lines") lines)" POST \
            "/api/purchase-orders/$order/receive" "{\"lines\":$lines,\"location1\":\"Bench\"}"
    fi
    lots="$(sweep_json_list "SELECT InventoryID FROM VL_PartInventory WHERE PartID <> '$part' ORDER BY InventoryID DESC LIMIT 200")"
    body="$(jq -c '{keys: ., cascade: true}' <<<"$lots")"
    sweep_write_line "POST /api/part-inventory/delete-several (200 lots)" POST /api/part-inventory/delete-several "$body"
    sweep_write_line "DELETE /api/parts/$part?cascade=true ($(sweep_sql "SELECT COUNT(*) FROM VL_PartInventory WHERE PartID = '$part'") lots)" \
        DELETE "/api/parts/$part?cascade=true"
}

#!/bin/sh
# Adds and takes away further server instances of this machine for the setup tool. It lies
# beside the server program, which it uses. The setup tool runs it as
#
#   setup-server.sh -Install -Instance SERVICE -ServerName NAME -Address ADDRESS -HttpsPort PORT
#   setup-server.sh -RemoveInstance -Instance SERVICE
#
# with VELLART_SETUP_DATA_DIR naming the first server's data folder; a further server's folder
# is SERVICE in the folder "Servers" beside it. Exit code 0 means done; otherwise the last line
# of the output says why, in words for people. Each option takes the next argument as its value,
# whatever it starts with (a server's name may start with "-").
set -u
umask 077

fail() {
    echo "$*"
    exit 1
}

here=$(cd "$(dirname "$0")" && pwd) || fail "The folder of the installation script cannot be read."
program="$here/VellartServer"

install=false
remove=false
uninstall=false
instance=""
name=""
address=""
port=""
datadir=""
while [ $# -gt 0 ]; do
    case $1 in
    -Install) install=true; shift ;;
    -RemoveInstance) remove=true; shift ;;
    -UninstallProgram) uninstall=true; shift ;;
    -RemoveData) shift ;;
    -Instance | -ServerName | -Address | -HttpsPort | -DataDir | -InstallDir | -WaitForProcess)
        [ $# -ge 2 ] || fail "$1 needs a value."
        case $1 in
        -Instance) instance=$2 ;;
        -ServerName) name=$2 ;;
        -Address) address=$2 ;;
        -HttpsPort) port=$2 ;;
        -DataDir) datadir=$2 ;;
        esac
        shift 2
        ;;
    *) fail "$1 is not an option of the installation script." ;;
    esac
done

if $uninstall; then
    fail "Uninstalling is not available on this system. Nothing was removed."
fi
if $install && [ -n "$datadir" ]; then
    fail "Repairing is not available on this system."
fi
if ! $install && ! $remove; then
    fail "Say -Install or -RemoveInstance."
fi

first=${VELLART_SETUP_DATA_DIR:-}
[ -n "$first" ] || fail "VELLART_SETUP_DATA_DIR does not name the first server's folder."
# The service name becomes a folder name: nothing but letters, digits and "-".
case $instance in
VellartServer-*) ;;
*) fail "$instance is not the service name of a further server." ;;
esac
case $instance in
*[!A-Za-z0-9-]*) fail "$instance is not the service name of a further server." ;;
esac
# Beside the first server's folder, by name: "$first/.." would need that folder to exist.
servers="$(dirname -- "$first")/Servers"
folder="$servers/$instance"

stop_server() {
    [ -x "$program" ] || fail "The server program is not beside the installation script ($program)."
    tries=0
    # --stop fails once no instance of that name runs any more.
    while "$program" --config "$folder/VellartServer.ini" --stop >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -lt 150 ] || fail "The server $instance did not stop."
        sleep 0.2
    done
}

if $remove; then
    [ -f "$folder/VellartServer.ini" ] || fail "There is no server $instance on this PC."
    stop_server
    date > "$folder/server-removed.txt" || fail "$folder cannot be marked as taken away."
    echo "The server $instance was taken away; its folder $folder keeps its data."
    exit 0
fi

[ -n "$name" ] || fail "The server has no name."
case $name in
*[[:cntrl:]]* | *'"'* | *';'* | *'\'*) fail "A server's name is one line without \", ; or \\ in it." ;;
esac
case $address in
"" | *[!0-9A-Fa-f:.]*) fail "$address is not a network address." ;;
esac
case $port in
"" | *[!0-9]*) fail "$port is not a port." ;;
esac
[ ${#port} -le 5 ] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || fail "The port is a number from 1 to 65535."
[ ! -e "$folder" ] || fail "$folder is there already."

# No other device finds a server that only this PC reaches: its discovery would never start.
discovery=true
case $address in
127.* | ::1) discovery=false ;;
esac

mkdir -p "$servers" && mkdir "$folder" && mkdir "$folder/logs" || fail "$folder cannot be made."
undo() {
    rm -rf "$folder"
    fail "$1"
}

cat > "$folder/VellartServer.ini" <<INI || undo "The settings cannot be written into $folder."
[Server]
Name=$instance
ServerName="$name"
LogFile=logs/VellartServer.log

[Https]
Enabled=true
Address=$address
Port=$port
Certificate=server.crt
PrivateKey=server.key

[Http]
Enabled=false

[Discovery]
Enabled=$discovery

[Database]
ConfigFile=VellartDB.ini
INI

cat > "$folder/VellartDB.ini" <<'INI' || undo "The database settings cannot be written into $folder."
[Database]
Driver=QSQLITE
DatabaseName=vellart.sqlite
InitializeSchema=true
Required=true
INI

names="DNS:localhost,IP:127.0.0.1,IP:::1"
case $address in
0.0.0.0 | :: | 127.0.0.1 | ::1) ;;
*) names="$names,IP:$address" ;;
esac
openssl req -x509 -newkey rsa:2048 -nodes -days 825 -subj "/CN=localhost" -addext "subjectAltName=$names" \
    -keyout "$folder/server.key" -out "$folder/server.crt" >/dev/null 2>&1 ||
    undo "The server's certificate could not be made (is openssl installed?)."
: > "$folder/logs/VellartServer.log" || undo "The log file cannot be made in $folder."

echo "The server $name was added as $instance in $folder."
exit 0

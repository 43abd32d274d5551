"""Sets "Host" and "Port" in the [Vakto] section of a Vakto settings file, keeping every other
line as it is (Windows-1252, CR LF). Used by run.sh to point Vakto at a local page server.

    set_server.py FILE HOST PORT [HEIGHT]

HEIGHT, when given, goes in as "Height" only where the section has no height yet (a settings
file made here), so that the window opens at that size; a stored height is left alone."""
import os
import sys


def main():
    path, host, port = sys.argv[1], sys.argv[2], sys.argv[3]
    height = sys.argv[4] if len(sys.argv) > 4 else None
    lines = []
    if os.path.exists(path):
        with open(path, "rb") as f:
            lines = f.read().decode("cp1252", errors="replace").splitlines()
    wanted = {"host": f"Host={host}", "port": f"Port={port}"}
    has_height = False
    section = None
    start = None
    for i, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            section = stripped[1:-1].strip().lower()
            if section == "vakto" and start is None:
                start = i
            continue
        if section == "vakto" and "=" in line:
            key = line.split("=", 1)[0].strip().lower()
            has_height = has_height or key == "height"
            if key in wanted and wanted[key] is not None:
                lines[i] = wanted[key]
                wanted[key] = None
    rest = [v for v in wanted.values() if v is not None]
    if height is not None and not has_height:
        rest.append(f"Height={height}")
    if start is None:
        lines = ["[Vakto]"] + rest + lines
    else:
        lines[start + 1:start + 1] = rest
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp1252", errors="replace"))
    os.replace(tmp, path)


if __name__ == "__main__":
    main()

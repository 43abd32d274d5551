#!/usr/bin/python3
"""An FTP server that logs in every client and then never answers a store: STOR gets its 150
reply and then silence, so the client's store stays running until its own bound. With the mode
"greeting" it never greets: the log-in stays running instead ("CONNECT" is logged).

    stalling_ftp_server.py PORT_FILE STORE_MARKER [store|greeting]

Writes the port it listens on (127.0.0.1) to PORT_FILE, each command's name to STORE_MARKER.log
as it comes, and creates STORE_MARKER when a STOR arrives."""
import os
import socket
import sys
import threading

REPLIES = {
    'USER': b'331 Password required.\r\n',
    'PASS': b'230 Logged in.\r\n',
    'TYPE': b'200 Type set.\r\n',
    'SYST': b'215 UNIX Type: L8\r\n',
    'CWD': b'250 Directory changed.\r\n',
    'PWD': b'257 "/" is the current directory.\r\n',
    'PORT': b'200 PORT command successful.\r\n',
    'EPRT': b'200 EPRT command successful.\r\n',
    'NOOP': b'200 NOOP ok.\r\n',
    'OPTS': b'200 OK.\r\n',
    'FEAT': b'211 No features.\r\n',
}


def serve(conn, marker, mode):
    if mode == 'greeting':
        with open(marker + '.log', 'a') as log:
            log.write('CONNECT\n')
        conn.recv(1)  # until the client goes
        return
    conn.sendall(b'220 Ready.\r\n')
    for line in conn.makefile('rb'):
        command = line.decode('latin-1').strip().split(' ', 1)[0].upper()
        with open(marker + '.log', 'a') as log:
            log.write(command + '\n')
        if command == 'STOR':
            conn.sendall(b'150 Opening data connection.\r\n')
            open(marker, 'w').close()
            continue
        conn.sendall(REPLIES.get(command, b'502 Not implemented.\r\n'))


def main():
    port_file, marker = sys.argv[1], sys.argv[2]
    mode = sys.argv[3] if len(sys.argv) > 3 else 'store'
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', 0))
    server.listen(8)
    with open(port_file + '.tmp', 'w') as f:
        f.write(str(server.getsockname()[1]))
    os.replace(port_file + '.tmp', port_file)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn, marker, mode), daemon=True).start()


if __name__ == '__main__':
    main()

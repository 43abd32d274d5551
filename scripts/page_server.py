#!/usr/bin/python3
"""A local stand-in for the Dovaze page server: one FTP account on loopback.

It serves the operations Vakto uses (log-in, TYPE I, SYST, CWD, active PORT, STOR, NOOP) with
Debian's pyftpdlib. The account's home is --root; the upload directory dxp/dovaze/input is
created inside it. Run it with /usr/bin/python3 (the interpreter that has pyftpdlib).

    page_server.py --root DIR --user NAME --password PW [--host 127.0.0.1] [--port 0]
                   [--port-file FILE] [--command-log FILE] [--idle-timeout S]
                   [--auth-failed-delay S] [--passive-ports LO-HI] [--verbose]

--port 0 takes a free port; --port-file receives the port number once the server listens.
--command-log appends every command line received, as the client sent its bytes, one per line;
the argument of PASS is written as "****". --passive-ports keeps passive data connections on
the ports from LO to HI (default: any free port). Without --password the password is read from the
environment variable PAGE_SERVER_PASSWORD, which keeps it out of the process list.
"""

import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

# Commands and file names cross the wire as Windows-1252 bytes. Every byte maps to one
# character (the five bytes Windows-1252 leaves undefined map to the C1 control characters of
# the same value), so the received bytes can be written back to the command log unchanged.
_DECODE = []
for _b in range(256):
    try:
        _DECODE.append(bytes([_b]).decode('cp1252'))
    except UnicodeDecodeError:
        _DECODE.append(chr(_b))
_ENCODE = {ch: bytes([b]) for b, ch in enumerate(_DECODE)}


def ansi_decode(data):
    return ''.join(_DECODE[b] for b in data)


def ansi_encode(text):
    return b''.join(_ENCODE.get(ch, b'?') for ch in text)


class PageServerHandler(FTPHandler):
    command_log = None  # an open binary file, or None
    banner = "Vakto local page server ready."

    def decode(self, data):
        return ansi_decode(data)

    def pre_process_command(self, line, cmd, arg):
        log = type(self).command_log
        if log is not None:
            if cmd == 'PASS':
                logged = line.split(' ')[0] + ' ****'
            else:
                logged = line
            log.write(ansi_encode(logged) + b'\n')
            log.flush()
        return super().pre_process_command(line, cmd, arg)


def main(argv):
    parser = argparse.ArgumentParser(description='Local stand-in for the Dovaze page server.')
    parser.add_argument('--root', required=True, help="the account's home directory")
    parser.add_argument('--user', required=True)
    parser.add_argument('--password', default=None)
    parser.add_argument('--host', default='127.0.0.1')
    parser.add_argument('--port', type=int, default=0, help='0 takes a free port')
    parser.add_argument('--port-file', default=None)
    parser.add_argument('--command-log', default=None)
    parser.add_argument('--auth-failed-delay', type=float, default=None,
                        help='seconds before a refused log-in is answered (pyftpdlib: 3)')
    parser.add_argument('--idle-timeout', type=float, default=600,
                        help='seconds before an idle control connection is closed; the client '
                             'sends its one no-op after 580 s (default 600)')
    parser.add_argument('--passive-ports', default=None, metavar='LO-HI',
                        help='the ports passive data connections use (default: any free one)')
    parser.add_argument('--verbose', action='store_true')
    args = parser.parse_args(argv)

    password = args.password
    if password is None:
        password = os.environ.get('PAGE_SERVER_PASSWORD')
    if password is None:
        parser.error('--password or PAGE_SERVER_PASSWORD is needed')

    logging.basicConfig(level=logging.INFO if args.verbose else logging.WARNING)
    if not args.verbose:
        logging.getLogger('pyftpdlib').setLevel(logging.WARNING)

    root = os.path.abspath(args.root)
    os.makedirs(os.path.join(root, 'dxp', 'dovaze', 'input'), exist_ok=True)

    authorizer = DummyAuthorizer()
    # e: change directory, l: list, r: read, a: append, d: delete, f: rename, m: make directory,
    # w: store, M: change mode, T: change time
    authorizer.add_user(args.user, password, root, perm='elradfmwMT')

    handler = PageServerHandler
    handler.authorizer = authorizer
    handler.timeout = args.idle_timeout
    if args.auth_failed_delay is not None:
        handler.auth_failed_timeout = args.auth_failed_delay
    if args.passive_ports:
        lo, _, hi = args.passive_ports.partition('-')
        if not (lo.isdigit() and hi.isdigit() and 0 < int(lo) <= int(hi) < 65536):
            parser.error('--passive-ports wants LO-HI')
        handler.passive_ports = list(range(int(lo), int(hi) + 1))
    if args.command_log:
        handler.command_log = open(args.command_log, 'ab', buffering=0)

    server = FTPServer((args.host, args.port), handler)
    port = server.address[1]
    if args.port_file:
        # Written whole under another name first, so a reader never sees half a number.
        tmp = args.port_file + '.tmp'
        with open(tmp, 'w') as f:
            f.write('%d\n' % port)
        os.replace(tmp, args.port_file)
    if args.verbose:
        print('page server on %s:%d, root %s' % (args.host, port, root), flush=True)
    try:
        server.serve_forever(handle_exit=True)
    finally:
        server.close_all()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

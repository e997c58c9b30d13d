#pragma once
// HTTP/1.1 written and read by hand on a plain socket, for what a client library would not send
// (pipelined, half-sent or refused requests).
#include <QByteArray>
#include <QString>

class QTcpSocket;

// Connects to the host and port of `baseUrl` (http://127.0.0.1:PORT); false when it cannot.
bool rawConnect(QTcpSocket &socket, const QString &baseUrl);

// Reads one answer: its head and, unless `head` says HEAD, a body of Content-Length bytes.
// `pending` keeps what came after it. Gives what came when the socket closes first.
QByteArray readRawAnswer(QTcpSocket &socket, QByteArray &pending, bool head = false);

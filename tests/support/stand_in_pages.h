#pragma once

#include "stand_in_backend.h"

#include <QByteArray>
#include <QString>

namespace quorvel::test {

// Web pages and pictures on the stand-in, for link previews and pictures in messages (the tests
// never reach the internet). Paths under "/pages/" and "/img/":
//   article    og and twitter tags: "Tom &amp; Jerry", a description, og:image "/img/a.png", a site
//   titled     only a title element and a description
//   site-only  nothing but og:site_name
//   missing    404
//   plain      text/plain with og tags
//   big        a 5 MB HTML page (its og:title at the start)
//   cookie     sets a cookie "session=secret" and has a title
//   redirect   302 to the address set by setRedirect
//   a.png      a 64 x 36 PNG drawn at test time
//   broken.png bytes that are no picture
//   huge.png   21 MB announced as a PNG
void installStandInPages(StandInBackend &backend);
void setRedirect(StandInBackend &backend, const QString &target);
QString pageUrl(StandInBackend &backend, const QString &name); // "http://127.0.0.1:<port>/pages/<name>"
QString imageUrl(StandInBackend &backend, const QString &name);
QByteArray samplePng();

} // namespace quorvel::test

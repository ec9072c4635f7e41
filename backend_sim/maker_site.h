#pragma once

#include "router.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace quorvel::sim {

// The maker's web endpoints beside the backend: issue reports ("/issue-reports") and raster map
// tiles ("/tiles/{z}/{x}/{y}.png", generated pictures). The dev backend serves them on its own
// address, so the app needs no outside host.
class MakerSite {
public:
    explicit MakerSite(Router &router);

    // Every issue report received, oldest first.
    const QList<QJsonObject> &issueReports() const { return issueReports_; }

private:
    Reply receiveIssueReport(const Request &request);
    static Reply tile(const Request &request);

    QList<QJsonObject> issueReports_;
};

// A 256 by 256 PNG for a tile: a tinted ground with the tile's grid, the same bytes for the same
// tile.
QByteArray generatedTilePng(int z, int x, int y);

} // namespace quorvel::sim

# Precompiled headers for what most files include: Qt, QCoro and the standard library.
# Off with -DQUORVEL_PCH=OFF (a build that then finds a header missing lacks its own #include).
# Only outside headers go here: a project header in a precompiled header would rebuild every file
# each time it changes.
option(QUORVEL_PCH "Precompile the Qt, QCoro and standard headers most files include" ON)

# Whole module headers are no gain: loading a header that large costs each file more than it saves.
set(QUORVEL_PCH_CORE_HEADERS
  <QByteArray> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QObject> <QPointer>
  <QString> <QStringList> <QTimer> <QUrl> <QCoroTask>
  <algorithm> <functional> <memory> <optional> <vector>)
set(QUORVEL_PCH_UI_HEADERS ${QUORVEL_PCH_CORE_HEADERS}
  <QHBoxLayout> <QLabel> <QPushButton> <QToolButton> <QVBoxLayout> <QWidget>)

# quorvel_precompile(<target> CORE|UI)
function(quorvel_precompile target kind)
  if(QUORVEL_PCH)
    target_precompile_headers(${target} PRIVATE ${QUORVEL_PCH_${kind}_HEADERS})
  endif()
endfunction()

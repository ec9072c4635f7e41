/*
 * Defines the logging categories that the header declares, once for the whole program; Qt's filter
 * rules match the quoted names, as in "quorvel.net.debug=false".
 */
#include "base/log.h"

Q_LOGGING_CATEGORY(lcApp, "quorvel.app")
Q_LOGGING_CATEGORY(lcController, "quorvel.controller")
Q_LOGGING_CATEGORY(lcAuth, "quorvel.auth")
Q_LOGGING_CATEGORY(lcDevice, "quorvel.device")
Q_LOGGING_CATEGORY(lcSync, "quorvel.sync")
Q_LOGGING_CATEGORY(lcNet, "quorvel.net")
Q_LOGGING_CATEGORY(lcStore, "quorvel.store")
Q_LOGGING_CATEGORY(lcModules, "quorvel.modules")
Q_LOGGING_CATEGORY(lcChat, "quorvel.chat")
Q_LOGGING_CATEGORY(lcModels, "quorvel.models")
Q_LOGGING_CATEGORY(lcPlatform, "quorvel.platform")

#pragma once

#include <chrono>

namespace quorvel {

using std::chrono::milliseconds;

// Every duration the application waits for or repeats at. Tests shrink these instead of sleeping.
struct Timings {
    milliseconds startupBound{15000};           // whole start-up chain
    milliseconds startupNetworkBound{5000};     // each network wait inside the start-up chain
    milliseconds reachabilityInterval{12000};   // reachability check period
    milliseconds reachabilityProbe{3000};       // one reachability probe
    milliseconds syncInterval{120000};          // periodic sync
    milliseconds requestTimeout{15000};         // one exchange of the authenticated client
    milliseconds matchDetailsRetryFirst{2000};  // wait before the second match-details attempt
    milliseconds matchDetailsRetrySecond{4000}; // wait before the third
    milliseconds batchDeletePause{0};           // pause between slices of a batched delete
    milliseconds batchDeleteSlice{1000};        // shortest time one slice of a batched delete takes
    milliseconds chatDisconnectBound{5000};     // the guest reset's wait for the chat to disconnect
    milliseconds networkLogNotify{50};          // request log notification window
    milliseconds keychainTimeout{10000};        // one secure-storage job
    milliseconds keychainGlance{1000};          // a look without a prompt after a read timed out
    milliseconds keychainRetryFirst{30000};     // a secret the keychain did not take in time is stored again after this
    milliseconds keychainRetryMax{120000};      // the wait doubles up to this
    // The chat socket. The server's HELLO names its heartbeat in seconds of chatSecond each.
    milliseconds chatSecond{1000};
    milliseconds chatHeartbeat{30000};       // until HELLO names another interval
    milliseconds chatWatchdogGrace{15000};   // a silent connection is dropped interval + this after the last ack
    milliseconds chatHandshake{5000};        // the socket's opening request must be answered within this
    milliseconds chatOpenGrace{15000};       // HELLO and READY must come within the heartbeat + this
    milliseconds chatReconnectFirst{1000};   // back-off: doubles per attempt ...
    milliseconds chatReconnectMax{30000};    // ... up to this
    milliseconds chatAckDeadline{10000};     // a message sent over the socket waits this long for MESSAGE_ACK
    milliseconds chatSubscribeWait{1000};    // a send waits this long for SUBSCRIBED, then goes by REST
    milliseconds chatTypingSubscribeWait{800};
    milliseconds chatTypingThrottle{3000};   // one TYPING_START per conversation per this
    milliseconds chatReadThrottle{1000};     // one read acknowledgement per conversation per this
    milliseconds chatTypingExpiry{8000};     // a teammate stops typing this long after their last signal
    milliseconds chatRefresh{20000};
    milliseconds chatFocusRefreshGap{5000};  // coming back to the window refreshes at most once per this
    milliseconds chatTypingCleanup{2000};
    milliseconds chatDisconnectWait{3000};
    milliseconds snackBar{4000};
    milliseconds clockTick{1000};    // scoreboard and drive-team clocks
    milliseconds syncCooldown{5000}; // after a manual sync ends, before the next may start
    milliseconds uploadTimeout{60000}; // a picture's PUT to its upload address, without progress
    milliseconds positionTimeout{15000};    // one look-up of the current position, start to end
    milliseconds issueReportTimeout{10000}; // sending an issue report
    milliseconds tileRequest{10000};        // fetching one map tile
    milliseconds longPress{500};            // a press held this long is a long press
    milliseconds unlockHold{2000};          // the long press that unlocks the developer tools
    milliseconds chartAnimation{150};       // analytics bars moving to new values
    milliseconds pitReportHold{1000};       // the press on an alliance card that opens its pit report
    milliseconds documentTimeout{15000}; // no progress on a manual index or manifest request
    milliseconds pdfTimeout{60000};      // no progress on a manual PDF download
    milliseconds signOutFlush{5000}; // the last attempt to send unsent reports before a sign-out
    milliseconds unkeptSessionAtExit{5000}; // the program's end tells the server of a session it could not keep
    milliseconds outboxBackoffFirst{2000};  // after a curable failure, before the outbox sends again
    milliseconds outboxBackoffMax{120000}; // the wait doubles up to this
    milliseconds devToolsRefresh{250};     // the performance tab redraws this often while shown
    milliseconds demoSingleTick{400};      // the developer tools' progress demonstrations
    milliseconds demoMultiTick{350};
    milliseconds testDataPushPause{200};   // between posts of generated test reports
    milliseconds allianceChipEase{150};    // the alliance chip easing between its looks
    milliseconds subTabSlide{300};         // the scouting page's sub-tabs sliding to another tab

    // Not a duration, but shrunk by tests alike: a JSON reply larger than this fails the exchange.
    long long replyCapBytes = 64LL * 1024 * 1024;
    // Likewise: a manual PDF download larger than this fails (far above any real manual).
    long long pdfCapBytes = 256LL * 1024 * 1024;
    // Likewise: a larger incoming frame or message on the chat socket drops the connection.
    long long chatMessageCapBytes = 16LL * 1024 * 1024;

    // The process-wide timings; tests replace them before creating the objects under test.
    static const Timings &current();
    static void set(const Timings &timings);
    static void reset();
};

} // namespace quorvel

/*
 * Starts a session's view from its defaults, with the output path set.
 */
#include "player/view/session_view.h"

namespace player {

SessionView sessionViewOf(const std::string& outputPath) {
    SessionView session;
    session.view.outputPath = outputPath;
    return session;
}

} // namespace player

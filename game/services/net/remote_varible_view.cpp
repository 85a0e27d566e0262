/*
 * Copies the remote values once at start; later configuration changes do not reach the copy.
 */
#include "game/services/net/remote_varible_view.h"

SPANFOLK_REGISTER_COMPONENT(RemoteVaribleView);

void RemoteVaribleView::Start() { data = RemoteConfigManager::Config().data; }

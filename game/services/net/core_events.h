/*
 * Supplies the fixed strings that message classes return from GetEvent, as CSLevelLog does with
 * CS_LEVEL_LOG. The text is what the protocol knows; a constant's C++ name can change without
 * touching it.
 */
#pragma once
// Event names of the analytics protocol.

namespace VoloNetWork {

// Holds constants only, so it is used through its name and needs no instance.
struct CoreEvents {
  static constexpr const char* CS_INIT_SESSION = "cs_init_session";
  static constexpr const char* SC_INIT_SESSION = "sc_init_session";
  static constexpr const char* CS_UPDATE_ACCOUNT = "cs_update_account";
  static constexpr const char* SC_UPDATE_ACCOUNT_RSP = "sc_update_account_rsp";
  static constexpr const char* SC_CLIENT_CONFIG = "sc_client_config";
  static constexpr const char* CS_LEVEL_LOG = "cs_level_log";
  static constexpr const char* CS_INAPP_LOG = "cs_inapp_log";
  static constexpr const char* CS_RESOURCE_LOG = "cs_resource_log";
  static constexpr const char* CS_AD_LOG = "cs_ad_log";
  static constexpr const char* SC_AD_LOG = "sc_ad_log";
  // A name apart from CS_AD_LOG, returned by CSUpdateAdLog, whose body has just the time, a
  // session id and a status.
  static constexpr const char* CS_UPDATE_AD_LOG = "cs_update_ad_log";
  static constexpr const char* SC_UPDATE_AD_LOG = "sc_update_ad_log";
  static constexpr const char* CS_LOAD_GAME_LOG = "cs_load_game_log";
  static constexpr const char* SC_LOAD_GAME_LOG = "sc_load_game_log";
  static constexpr const char* CS_FORCE_UPDATE_VERSION = "cs_force_update_version";
  static constexpr const char* SC_FORCE_UPDATE_VERSION = "sc_force_update_version";
  static constexpr const char* CS_FORCE_CLOSE = "cs_force_close";
  static constexpr const char* SC_FORCE_CLOSE = "sc_force_close";
};

}  // namespace VoloNetWork

// ddeml.h -- DDEML of the emulated machine, with Program Manager as its one
// server.
//
// The calls behave as Windows 3.1's DDEML for a client: instances with their
// callbacks and last errors, string handles (case-insensitive atoms shared
// by the instances, counted per instance), conversations, and synchronous
// XTYP_EXECUTE transactions. The callback hears what a client hears:
// XTYP_REGISTER and XTYP_UNREGISTER when Program Manager starts or stops,
// XTYP_DISCONNECT when it ends a conversation, each unless the instance's
// CBF_SKIP_ flag says otherwise. XTYP_REQUEST in CF_TEXT gets Program
// Manager's answer (ProgramManager::request) in a data handle the client
// reads with DdeGetData and frees with DdeFreeDataHandle (DdeUninitialize
// frees what is left). Not offered: serving (DdeNameService), data handles
// handed in (size 0xFFFFFFFF), asynchronous transactions (TIMEOUT_ASYNC)
// and the poke and advise transactions, which Program Manager answers here
// with DMLERR_NOTPROCESSED.
//
// Every execute that reaches Program Manager writes one transcript line,
// dde "COMMAND" ok|fail, and every request one: dde-request "ITEM" ok|fail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/dde/progman.h"
#include "platform/emulated/transcript.h"
#include "platform/win16.h"

namespace emu {

class Ddeml {
  public:
    Ddeml() = default;
    Ddeml(const Ddeml &) = delete;
    Ddeml &operator=(const Ddeml &) = delete;

    // Program Manager's groups live in `groups` (see ProgramManager::load);
    // it answers when `progman_running`; execute lines go to `transcript`.
    void start(const std::filesystem::path &groups, bool progman_running, Transcript *transcript);

    // ---- the calls of win16.h ----
    UINT initialize(DWORD *instance, PFNCALLBACK callback, DWORD command, DWORD reserved);
    BOOL uninitialize(DWORD instance);
    HSZ create_string_handle(DWORD instance, const char *text, int code_page);
    BOOL free_string_handle(DWORD instance, HSZ hsz);
    HCONV connect(DWORD instance, HSZ service, HSZ topic, const CONVCONTEXT *context);
    BOOL disconnect(HCONV conversation);
    HDDEDATA client_transaction(const void *data, DWORD size, HCONV conversation, HSZ item,
                                UINT format, UINT type, DWORD timeout, DWORD *result);
    UINT last_error(DWORD instance);
    DWORD get_data(HDDEDATA data, void *dest, DWORD size, DWORD offset) const;
    BOOL free_data(HDDEDATA data);

    // The emulated Windows ends: every conversation still open ends for
    // Program Manager, which writes its groups.
    void shut_down();

    // ---- Program Manager and the test hooks ----
    ProgramManager &progman() { return progman_; }
    bool progman_running() const { return progman_running_; }
    // Starting sends XTYP_REGISTER to every instance; stopping ends every
    // conversation with it (XTYP_DISCONNECT) and sends XTYP_UNREGISTER.
    void set_progman_running(bool running);
    // An execute whose text contains `text` is answered with failure
    // (DMLERR_NOTPROCESSED), or never answered (DMLERR_EXECACKTIMEOUT); in
    // both cases nothing of it is carried out. The first rule that matches holds.
    void fail_executes_containing(std::string text) { rules_.push_back({std::move(text), false}); }
    void time_out_executes_containing(std::string text) {
        rules_.push_back({std::move(text), true});
    }
    // DdeInitialize returns `code` (0: works again) and makes no instance.
    void fail_initialize_with(UINT code) { failing_initialize_ = code; }
    // DdeCreateStringHandle gives 0 with DMLERR_SYS_ERROR.
    void fail_string_handles(bool fail) { failing_strings_ = fail; }
    // The text of a string handle, or nothing when it is not one.
    std::optional<std::string> query_string(HSZ hsz) const;
    // What is still held: instances, conversations (open or ended by the
    // partner and not yet disconnected), string handle uses.
    std::size_t instance_count() const { return instances_.size(); }
    std::size_t conversation_count() const { return conversations_.size(); }
    std::size_t string_handle_count() const;
    std::size_t data_handle_count() const { return data_.size(); }
    // The name of every DDEML call made, in order: "DdeInitialize", ...
    const std::vector<std::string> &calls() const { return calls_; }

  private:
    struct Instance {
        PFNCALLBACK callback = nullptr;
        DWORD flags = 0;
        UINT last_error = DMLERR_NO_ERROR;
        std::map<HSZ, int> strings; // uses of each handle by this instance
    };
    struct Conversation {
        DWORD instance = 0;
        bool open = true;        // false once Program Manager has ended it
        bool holds_store = true; // Program Manager's conversation has not ended
    };
    struct Atom {
        std::string text;
        int uses = 0;
    };
    struct Rule {
        std::string text;
        bool time_out;
    };

    Instance *find(DWORD instance);
    UINT fail(DWORD instance, UINT error);
    HSZ add_string(Instance &instance, std::string_view text);
    void release_string(Instance &instance, HSZ hsz);
    bool names_progman(HSZ hsz) const;
    void deliver(DWORD id, UINT type, HCONV conversation, bool with_service_names);
    bool run_execute(std::string_view text, DWORD instance);
    void release(Conversation &conversation);
    HDDEDATA request(DWORD instance, HSZ item, UINT format, DWORD *result);

    std::map<DWORD, Instance> instances_;
    std::map<HCONV, Conversation> conversations_;
    std::map<HSZ, Atom> atoms_;
    struct Data {
        DWORD instance = 0;
        std::string bytes; // the answer with its NUL
    };
    std::map<HDDEDATA, Data> data_;
    HDDEDATA next_data_ = 0x00030001;
    DWORD next_instance_ = 0x00010001;
    HCONV next_conversation_ = 0x00020001;
    HSZ next_atom_ = kFirstAtom;
    static constexpr HSZ kFirstAtom = 0xC000, kLastAtom = 0xFFFF;

    ProgramManager progman_;
    bool progman_running_ = true;
    Transcript *transcript_ = nullptr;
    std::vector<Rule> rules_;
    UINT failing_initialize_ = 0;
    bool failing_strings_ = false;
    std::vector<std::string> calls_;
};

} // namespace emu

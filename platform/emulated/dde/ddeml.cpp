// ddeml.cpp -- instances, string handles, conversations and executes.
#include "platform/emulated/dde/ddeml.h"

#include <cstring>

namespace emu {

namespace {

constexpr char kProgmanService[] = "PROGMAN";
// DDEML names each server instance after its service and window.
constexpr char kProgmanInstanceName[] = "PROGMAN(0x0F50)";
// Counted without the NUL: a text of 255 characters gets a handle, one of 256 is refused.
constexpr std::size_t kAtomLength = 255;

} // namespace

// Sets the running state directly, so no callback hears of it; later changes go through
// set_progman_running. The transcript is not owned, may be null, and must outlive the executes and
// requests that write to it.
void Ddeml::start(const std::filesystem::path &groups, bool progman_running,
                  Transcript *transcript) {
    progman_.load(groups);
    progman_running_ = progman_running;
    transcript_ = transcript;
}

// The pointer holds until that instance is erased, since a map does not move its entries. After
// running a callback, look the instance up again.
Ddeml::Instance *Ddeml::find(DWORD instance) {
    auto it = instances_.find(instance);
    return it == instances_.end() ? nullptr : &it->second;
}

// The 0 returned is also the failure value of the handle and BOOL calls, so they can return this
// result directly. For an unknown instance there is nowhere to keep the error and it is dropped.
UINT Ddeml::fail(DWORD instance, UINT error) {
    if (Instance *i = find(instance))
        i->last_error = error;
    return 0;
}

// Errors come back as the return value and are not kept in last_error. *instance is written only
// when a new instance is made, so a failed call leaves it as it was.
UINT Ddeml::initialize(DWORD *instance, PFNCALLBACK callback, DWORD command, DWORD reserved) {
    calls_.push_back("DdeInitialize");
    if (instance == nullptr || callback == nullptr || reserved != 0)
        return DMLERR_INVALIDPARAMETER;
    if (failing_initialize_ != DMLERR_NO_ERROR)
        return failing_initialize_;
    if (*instance != 0) {
        // Another call for a live instance changes its callback and filters,
        // never what kind of instance it is.
        Instance *existing = find(*instance);
        if (existing == nullptr)
            return DMLERR_INVALIDPARAMETER;
        // Only these bits must match. A client-only instance may add CBF_SKIP_REGISTRATIONS, but
        // asking again without APPCMD_CLIENTONLY is refused.
        constexpr DWORD kKind = APPCLASS_MONITOR | APPCMD_CLIENTONLY;
        if ((existing->flags & kKind) != (command & kKind))
            return DMLERR_DLL_USAGE;
        existing->callback = callback;
        existing->flags = command;
        return DMLERR_NO_ERROR;
    }
    // 0 means "no instance yet" to the caller, so it is never given out, and ids still live are
    // stepped over should the counter wrap.
    while (next_instance_ == 0 || instances_.count(next_instance_))
        ++next_instance_;
    DWORD id = next_instance_++;
    Instance &created = instances_[id];
    created.callback = callback;
    created.flags = command;
    *instance = id;
    return DMLERR_NO_ERROR;
}

BOOL Ddeml::uninitialize(DWORD instance) {
    calls_.push_back("DdeUninitialize");
    Instance *i = find(instance);
    if (i == nullptr)
        return FALSE;
    // Its conversations end with it.
    for (auto it = conversations_.begin(); it != conversations_.end();) {
        if (it->second.instance != instance) {
            ++it;
            continue;
        }
        // Must precede the erase, so that Program Manager's side of the conversation ends as well.
        // For one it has already ended this does nothing.
        release(it->second);
        it = conversations_.erase(it);
    }
    while (!i->strings.empty()) {
        // Copied because release_string erases this entry with its last use. Uses are dropped one
        // at a time so that the shared atom's count falls by the same number and other instances
        // keep theirs.
        HSZ hsz = i->strings.begin()->first;
        while (i->strings.count(hsz))
            release_string(*i, hsz);
    }
    std::erase_if(data_,
                  [instance](const auto &entry) { return entry.second.instance == instance; });
    instances_.erase(instance);
    return TRUE;
}

// Takes one use of the atom for `text`, making it if needed, and returns 0 when the table is full.
// A match keeps its first spelling: after "Progman", asking for "PROGMAN" gives the same handle
// and the text stays "Progman".
HSZ Ddeml::add_string(Instance &instance, std::string_view text) {
    HSZ hsz = 0;
    for (auto &[handle, atom] : atoms_)
        if (SameProgmanName(atom.text, text)) {
            hsz = handle;
            break;
        }
    if (hsz == 0) {
        // The range 0xC000 to 0xFFFF holds 16384 handles. Without this check the search below
        // would never end once all are taken.
        if (atoms_.size() > kLastAtom - kFirstAtom)
            return 0; // the atom table is full
        while (atoms_.count(next_atom_))
            next_atom_ = next_atom_ == kLastAtom ? kFirstAtom : next_atom_ + 1;
        hsz = next_atom_;
        atoms_[hsz].text = std::string(text);
    }
    // An atom's uses are the sum of the instances' counts for it, so both counts must change
    // together here and in release_string.
    ++atoms_[hsz].uses;
    ++instance.strings[hsz];
    return hsz;
}

// Drops one use, and only one this instance holds, so it cannot spend another instance's. With the
// last use the atom goes, and its handle may later stand for a different text.
void Ddeml::release_string(Instance &instance, HSZ hsz) {
    auto mine = instance.strings.find(hsz);
    if (mine == instance.strings.end())
        return;
    if (--mine->second == 0)
        instance.strings.erase(mine);
    auto atom = atoms_.find(hsz);
    if (atom != atoms_.end() && --atom->second.uses <= 0)
        atoms_.erase(atom);
}

HSZ Ddeml::create_string_handle(DWORD instance, const char *text, int code_page) {
    calls_.push_back("DdeCreateStringHandle");
    Instance *i = find(instance);
    if (i == nullptr)
        return 0;
    if (failing_strings_)
        return fail(instance, DMLERR_SYS_ERROR);
    if (text == nullptr || (code_page != 0 && code_page != CP_WINANSI))
        return fail(instance, DMLERR_INVALIDPARAMETER);
    // Reads at most 256 bytes, enough to tell that a text is too long without looking for its end.
    std::size_t length = strnlen(text, kAtomLength + 1);
    if (length > kAtomLength)
        return fail(instance, DMLERR_INVALIDPARAMETER);
    if (length == 0)
        return 0; // the null handle is the empty string
    HSZ hsz = add_string(*i, std::string_view(text, length));
    return hsz != 0 ? hsz : fail(instance, DMLERR_SYS_ERROR);
}

BOOL Ddeml::free_string_handle(DWORD instance, HSZ hsz) {
    calls_.push_back("DdeFreeStringHandle");
    Instance *i = find(instance);
    if (i == nullptr)
        return FALSE;
    // Checked here because release_string passes over such a handle silently. One held only by
    // another instance is refused as well.
    if (!i->strings.count(hsz))
        return static_cast<BOOL>(fail(instance, DMLERR_INVALIDPARAMETER));
    release_string(*i, hsz);
    return TRUE;
}

// False for 0, which is never an atom; connect handles 0 itself as "any".
bool Ddeml::names_progman(HSZ hsz) const {
    auto atom = atoms_.find(hsz);
    return atom != atoms_.end() && SameProgmanName(atom->second.text, kProgmanService);
}

HCONV Ddeml::connect(DWORD instance, HSZ service, HSZ topic, const CONVCONTEXT *context) {
    calls_.push_back("DdeConnect");
    Instance *i = find(instance);
    if (i == nullptr)
        return 0;
    if (i->flags & APPCLASS_MONITOR)
        return fail(instance, DMLERR_DLL_USAGE);
    // Handles are checked against the shared table before Program Manager's state, so a dead
    // handle gives DMLERR_INVALIDPARAMETER even while it is stopped.
    if ((service != 0 && !atoms_.count(service)) || (topic != 0 && !atoms_.count(topic)) ||
        (context != nullptr && context->cb != sizeof(CONVCONTEXT)))
        return fail(instance, DMLERR_INVALIDPARAMETER);
    // Program Manager serves one topic, its own name; 0 stands for any.
    if (!progman_running_ || (service != 0 && !names_progman(service)) ||
        (topic != 0 && !names_progman(topic)))
        return fail(instance, DMLERR_NO_CONV_ESTABLISHED);
    while (next_conversation_ == 0 || conversations_.count(next_conversation_))
        ++next_conversation_;
    HCONV conversation = next_conversation_++;
    // Program Manager's store is this conversation's until it ends.
    progman_.begin_conversation();
    // holds_store starts true to match the begin_conversation above; release pairs it with one
    // end_conversation.
    conversations_[conversation] = Conversation{instance, true, true};
    return conversation;
}

BOOL Ddeml::disconnect(HCONV conversation) {
    calls_.push_back("DdeDisconnect");
    auto it = conversations_.find(conversation);
    if (it == conversations_.end())
        return FALSE;
    // Copied since the entry goes first. A conversation the partner ended also loses its handle
    // here, though the call returns FALSE; a second disconnect finds nothing and sets no error.
    Conversation ended = it->second;
    conversations_.erase(it);
    release(ended);
    if (!ended.open) // the partner has ended it already
        return static_cast<BOOL>(fail(ended.instance, DMLERR_NO_CONV_ESTABLISHED));
    return TRUE;
}

HDDEDATA Ddeml::client_transaction(const void *data, DWORD size, HCONV conversation, HSZ item,
                                   UINT format, UINT type, DWORD timeout, DWORD *result) {
    calls_.push_back("DdeClientTransaction");
    auto it = conversations_.find(conversation);
    if (it == conversations_.end())
        return 0;
    DWORD instance = it->second.instance;
    if (!it->second.open)
        return fail(instance, DMLERR_NO_CONV_ESTABLISHED);
    // The instance is sure to exist, because uninitialize erases an instance's conversations
    // before the instance itself.
    if (find(instance)->flags & APPCLASS_MONITOR)
        return fail(instance, DMLERR_DLL_USAGE);
    // Branches off before the execute checks, so data, size and timeout play no part in a request.
    if (type == XTYP_REQUEST)
        return request(instance, item, format, result);
    if (type == XTYP_POKE || type == XTYP_ADVSTART || type == XTYP_ADVSTOP)
        return fail(instance, DMLERR_NOTPROCESSED);
    if (type != XTYP_EXECUTE || timeout == TIMEOUT_ASYNC || size == 0xFFFFFFFF ||
        (data == nullptr && size != 0))
        return fail(instance, DMLERR_INVALIDPARAMETER);
    if (format != CF_TEXT && format != 0)
        return fail(instance, DMLERR_NOTPROCESSED);

    // The command is the text up to its NUL, never beyond the size given.
    const char *bytes = static_cast<const char *>(data);
    // With size 12, "[AddItem(y)]X" gives the 12 characters up to the bracket; with size 18,
    // "[AddItem(z)]", a NUL and "junk" also gives 12. Size 0 skips strnlen because the pointer may
    // then be null.
    std::size_t length = size == 0 ? 0 : strnlen(bytes, size);
    std::string_view text(bytes == nullptr ? "" : bytes, length);

    UINT error = DMLERR_NO_ERROR;
    for (const Rule &rule : rules_)
        if (text.find(rule.text) != std::string_view::npos) {
            error = rule.time_out ? DMLERR_EXECACKTIMEOUT : DMLERR_NOTPROCESSED;
            break;
        }
    // A matching rule stops the evaluation before execute, so none of the text is carried out, yet
    // the transcript line below is still written as a failure.
    bool ok = error == DMLERR_NO_ERROR && progman_.execute(text);
    if (transcript_ != nullptr)
        transcript_->event("dde " + Quote(text) + (ok ? " ok" : " fail"));
    if (result != nullptr)
        *result = ok ? DDE_FACK : DDE_FNOTPROCESSED;
    if (!ok)
        return fail(instance, error != DMLERR_NO_ERROR ? error : DMLERR_NOTPROCESSED);
    return TRUE;
}

// A wrong format or unknown item returns before the transcript line and leaves *result unwritten.
// Past that point both are set, whether or not there is an answer.
HDDEDATA Ddeml::request(DWORD instance, HSZ item, UINT format, DWORD *result) {
    auto atom = atoms_.find(item);
    if (format != CF_TEXT || atom == atoms_.end())
        return fail(instance, DMLERR_NOTPROCESSED);
    std::optional<std::string> answer = progman_.request(atom->second.text);
    if (transcript_ != nullptr)
        transcript_->event("dde-request " + Quote(atom->second.text) + (answer ? " ok" : " fail"));
    if (result != nullptr)
        *result = answer ? DDE_FACK : DDE_FNOTPROCESSED;
    if (!answer)
        return fail(instance, DMLERR_NOTPROCESSED);
    while (next_data_ == 0 || data_.count(next_data_))
        ++next_data_;
    HDDEDATA handle = next_data_++;
    // The NUL is part of the data, so the size the client sees counts it: "Viewlark\r\nGames\r\n"
    // is 17 characters and 18 bytes.
    data_[handle] = Data{instance, std::move(*answer) + '\0'};
    return handle;
}

DWORD Ddeml::get_data(HDDEDATA data, void *dest, DWORD size, DWORD offset) const {
    auto it = data_.find(data);
    if (it == data_.end() || offset > it->second.bytes.size())
        return 0;
    // Bytes from the offset to the end, 0 when the offset equals the size. With 18 bytes, offset
    // 15 and room for 4, 3 are copied; a null `dest` only asks for this number.
    DWORD left = static_cast<DWORD>(it->second.bytes.size() - offset);
    if (dest == nullptr)
        return left;
    DWORD count = size < left ? size : left;
    std::memcpy(dest, it->second.bytes.data() + offset, count);
    return count;
}

BOOL Ddeml::free_data(HDDEDATA data) {
    return data_.erase(data) ? TRUE : FALSE;
}

UINT Ddeml::last_error(DWORD instance) {
    calls_.push_back("DdeGetLastError");
    Instance *i = find(instance);
    if (i == nullptr)
        return DMLERR_DLL_NOT_INITIALIZED;
    // Reading clears the error. Successful calls do not, so an error stays until it is read or
    // replaced by a later one.
    UINT error = i->last_error;
    i->last_error = DMLERR_NO_ERROR;
    return error;
}

void Ddeml::set_progman_running(bool running) {
    if (running == progman_running_)
        return;
    // Set before any callback runs, so a connect made from inside one already sees the new state.
    progman_running_ = running;
    if (!running) {
        // Handles are gathered first because a callback may disconnect or end its instance, which
        // erases from the map being walked. Each is looked up again before use.
        std::vector<HCONV> open; // Program Manager ends every conversation
        for (auto &[handle, conversation] : conversations_)
            if (conversation.open)
                open.push_back(handle);
        for (HCONV handle : open) {
            auto it = conversations_.find(handle);
            if (it == conversations_.end())
                continue;
            // Closed and released before the callback, so a transaction tried from inside it fails
            // with DMLERR_NO_CONV_ESTABLISHED.
            it->second.open = false;
            release(it->second);
            DWORD owner = it->second.instance;
            if (Instance *i = find(owner); i && !(i->flags & CBF_SKIP_DISCONNECTS))
                deliver(owner, XTYP_DISCONNECT, handle, false);
        }
    }
    // Taken after the disconnect callbacks, so instances they ended are not in it; those ended
    // during the loop below are caught by find.
    std::vector<DWORD> ids;
    for (auto &[id, instance] : instances_)
        ids.push_back(id);
    DWORD skip = running ? CBF_SKIP_REGISTRATIONS : CBF_SKIP_UNREGISTRATIONS;
    for (DWORD id : ids)
        if (Instance *i = find(id); i && !(i->flags & skip))
            deliver(id, running ? XTYP_REGISTER : XTYP_UNREGISTER, 0, true);
}

// May be called repeatedly: the flag lets end_conversation run once for each begin_conversation,
// whichever of disconnect, uninitialize, a stop or shut_down comes first.
void Ddeml::release(Conversation &conversation) {
    if (!conversation.holds_store)
        return;
    conversation.holds_store = false;
    progman_.end_conversation();
}

void Ddeml::shut_down() {
    // Released before the flush, so that the conversations have ended for Program Manager when it
    // writes. The entries stay, and a later disconnect does not end them twice.
    for (auto &[handle, conversation] : conversations_)
        release(conversation);
    progman_.flush();
}

// Calls one instance's callback as DDEML does: the string handles it is
// handed live for the length of the call only.
void Ddeml::deliver(DWORD id, UINT type, HCONV conversation, bool with_service_names) {
    Instance *i = find(id);
    if (i == nullptr || (i->flags & APPCLASS_MONITOR))
        return;
    HSZ service = 0, instance_name = 0;
    if (with_service_names) {
        // add_string may find an atom the client made, and the callback then sees the client's
        // spelling, such as "progman".
        service = add_string(*i, kProgmanService);
        instance_name = add_string(*i, kProgmanInstanceName);
    }
    i->callback(type, 0, conversation, service, instance_name, 0, 0, 0);
    if (Instance *after = find(id)) { // the callback may have ended its instance
        // If the instance is gone, uninitialize has already given back these uses. A 0 means the
        // atom table was full and no use was taken.
        if (service != 0)
            release_string(*after, service);
        if (instance_name != 0)
            release_string(*after, instance_name);
    }
}

std::optional<std::string> Ddeml::query_string(HSZ hsz) const {
    auto atom = atoms_.find(hsz);
    if (atom == atoms_.end())
        return std::nullopt;
    return atom->second.text;
}

std::size_t Ddeml::string_handle_count() const {
    std::size_t count = 0;
    for (const auto &[id, instance] : instances_)
        for (const auto &[hsz, uses] : instance.strings)
            count += static_cast<std::size_t>(uses);
    return count;
}

} // namespace emu

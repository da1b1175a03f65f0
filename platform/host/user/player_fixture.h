// player_fixture.h -- a front end that plays the user step by step with any
// action a terminal can make (keys beyond the script language, typing, the
// mouse), and counts how often the dialog manager shows its work.
#pragma once

#include <deque>
#include <functional>

#include "platform/host/user/dialog_fixture.h"

namespace dialog_test {

class Player : public host::FrontEnd {
  public:
    // A step looks at the window on top if it likes and returns what the user does.
    using Step = std::function<host::Action()>;
    std::deque<Step> steps;
    int shows = 0;
    std::function<void()> on_show;

    host::UserInput next(HWND, std::optional<std::uint32_t>) override {
        if (steps.empty())
            return host::UserInput{host::UserInput::Kind::Ended, {}};
        Step step = std::move(steps.front());
        steps.pop_front();
        host::Action a = step();
        a.where = "step";
        return host::UserInput{host::UserInput::Kind::Act, std::move(a)};
    }
    bool failures_are_fatal() const override { return true; }
    std::string_view input_name() const override { return "player"; }
    void show() override {
        ++shows;
        if (on_show)
            on_show();
    }
};

inline host::Action KeyPress(host::Key key) {
    host::Action a;
    a.verb = host::Action::Verb::Key;
    a.key = key;
    return a;
}

inline host::Action Typed(std::string text) {
    host::Action a;
    a.verb = host::Action::Verb::Char;
    a.text = std::move(text);
    return a;
}

inline host::Action MouseAt(int x, int y, std::int32_t wheel = 0) {
    host::Action a;
    a.verb = wheel ? host::Action::Verb::Wheel : host::Action::Verb::Point;
    a.x = static_cast<std::int16_t>(x);
    a.y = static_cast<std::int16_t>(y);
    a.id = wheel;
    return a;
}

inline host::Action CloseWindow() {
    host::Action a;
    a.verb = host::Action::Verb::Close;
    return a;
}

class PlayerTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        auto player = std::make_unique<Player>();
        player_ = player.get();
        user().use_front_end(std::move(player));
    }
    // Adds a step: the user does `action` (after `look` has checked what
    // the steps before left on the window on top).
    void Do(host::Action action) { Do({}, std::move(action)); }
    void Do(std::function<void()> look, host::Action action) {
        player_->steps.push_back([look = std::move(look), action = std::move(action)] {
            if (look)
                look();
            return action;
        });
    }
    host::Window &Top() { return *user().window(user().top()); }
    host::Window &Control(int id) {
        return *user().control(user().top(), static_cast<std::int16_t>(id));
    }
    int FocusId() {
        const host::Window *f = user().window(Top().focus);
        return f ? f->id : 0;
    }
    Player *player_ = nullptr;
};

} // namespace dialog_test

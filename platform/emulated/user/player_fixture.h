// player_fixture.h -- a front end that plays the user step by step with any
// action a terminal can make (keys beyond the script language, typing, the
// mouse), and counts how often the dialog manager shows its work.
#pragma once

#include <deque>
#include <functional>

#include "platform/emulated/user/dialog_fixture.h"

namespace dialog_test {

class Player : public emu::FrontEnd {
  public:
    // A step looks at the window on top if it likes and returns what the user does.
    using Step = std::function<emu::Action()>;
    std::deque<Step> steps;
    int shows = 0;
    std::function<void()> on_show;

    emu::UserInput next(HWND, std::optional<std::uint32_t>) override {
        if (steps.empty())
            return emu::UserInput{emu::UserInput::Kind::Ended, {}};
        Step step = std::move(steps.front());
        steps.pop_front();
        emu::Action a = step();
        a.where = "step";
        return emu::UserInput{emu::UserInput::Kind::Act, std::move(a)};
    }
    bool failures_are_fatal() const override { return true; }
    std::string_view input_name() const override { return "player"; }
    void show() override {
        ++shows;
        if (on_show)
            on_show();
    }
};

inline emu::Action KeyPress(emu::Key key) {
    emu::Action a;
    a.verb = emu::Action::Verb::Key;
    a.key = key;
    return a;
}

inline emu::Action Typed(std::string text) {
    emu::Action a;
    a.verb = emu::Action::Verb::Char;
    a.text = std::move(text);
    return a;
}

inline emu::Action MouseAt(int x, int y, std::int32_t wheel = 0) {
    emu::Action a;
    a.verb = wheel ? emu::Action::Verb::Wheel : emu::Action::Verb::Point;
    a.x = static_cast<std::int16_t>(x);
    a.y = static_cast<std::int16_t>(y);
    a.id = wheel;
    return a;
}

inline emu::Action CloseWindow() {
    emu::Action a;
    a.verb = emu::Action::Verb::Close;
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
    void Do(emu::Action action) { Do({}, std::move(action)); }
    void Do(std::function<void()> look, emu::Action action) {
        player_->steps.push_back([look = std::move(look), action = std::move(action)] {
            if (look)
                look();
            return action;
        });
    }
    emu::Window &Top() { return *user().window(user().top()); }
    emu::Window &Control(int id) {
        return *user().control(user().top(), static_cast<std::int16_t>(id));
    }
    int FocusId() {
        const emu::Window *f = user().window(Top().focus);
        return f ? f->id : 0;
    }
    Player *player_ = nullptr;
};

} // namespace dialog_test

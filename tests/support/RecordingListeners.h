/*
 * Each listener appends one line per callback to its public log, which tests compare as plain
 * strings. The slider listener also keeps the raw values, and the button listener can filter its
 * log down to actions.
 */
#pragma once
// Listeners that write every call into a log of short lines ("clicked 5",
// "press 5 code -1", "toggled 3 on", "slider 2 0.5"), for control tests.
#include <sstream>
#include <string>
#include <vector>

#include "framework/widget/ButtonListener.h"
#include "framework/widget/CheckboxListener.h"
#include "framework/widget/SliderListener.h"

namespace Vell::Test {

class RecordingButtonListener : public ButtonListener {
  public:
    std::vector<std::string> log;
    bool logPressCodes = false; // also log ButtonPress(id, clickCount)

    void ButtonMouseEnter(int id) override { Add("enter", id); }
    void ButtonMouseLeave(int id) override { Add("leave", id); }
    void ButtonMouseMove(int id, int x, int y) override {
        Add("move", id, " " + std::to_string(x) + "," + std::to_string(y));
    }
    void ButtonPress(int id, int clickCount) override {
        if (logPressCodes) Add("press", id, " code " + std::to_string(clickCount));
        // The call then goes on to the base class whatever logPressCodes is, so the base handling
        // of the two-argument press still runs.
        ButtonListener::ButtonPress(id, clickCount);
    }
    void ButtonPress(int id) override { Add("press", id); }
    void ButtonClicked(int id) override { Add("clicked", id); }
    void ButtonHeldTick(int id) override { Add("held", id); }

    // The log without the mouse enter, leave and move lines.
    std::vector<std::string> Actions() const {
        std::vector<std::string> out;
        for (const std::string& l : log)
            if (l.rfind("enter", 0) != 0 && l.rfind("leave", 0) != 0 && l.rfind("move", 0) != 0)
                out.push_back(l);
        return out;
    }

  private:
    void Add(const char* what, int id, const std::string& extra = "") {
        // A line is the word, a space, the id and any extra text; Add("move", 5, " 3,4") gives
        // "move 5 3,4".
        log.push_back(std::string(what) + " " + std::to_string(id) + extra);
    }
};

class RecordingCheckboxListener : public CheckboxListener {
  public:
    std::vector<std::string> log;
    void CheckboxToggled(int id, bool checked) override {
        log.push_back("toggled " + std::to_string(id) + (checked ? " on" : " off"));
    }
};

class RecordingSliderListener : public SliderListener {
  public:
    std::vector<std::string> log;
    std::vector<double> values;
    void SliderValueChanged(int id, double value) override {
        std::ostringstream s;
        // The stream's default formatting prints up to six significant digits, so 0.5 gives
        // "slider 2 0.5"; values keeps the exact doubles.
        s << "slider " << id << ' ' << value;
        log.push_back(s.str());
        values.push_back(value);
    }
};

} // namespace Vell::Test

// td-editor-window: the instrument's editor in a window of its own, driven by commands on the
// standard input, for looking at it and using it by hand (under Xvfb with xdotool, say). Not
// shipped. One command a line; each answers on the standard output with one or more lines:
//   values            every slider row: page, caption and value
//   handles           every slider row: caption and the screen point of its handle's centre
//   combos            every menu: its screen centre and selected text
//   drop PATH...      drops the files on the window, as a file manager would ("PATH" with spaces)
//   load PATH         loads the file as the Resynthesis page's Load button does with a chosen one
//   status            the Resynthesis page's status line
//   state PATH        writes the host state to the file (start with --state PATH to reopen it)
//   peak              renders a held note offline and prints the loudest sample
//   type              the oscillator type
//   message           the text of the message line
//   accent N          the accent colour index
//   legend on|off     shows or hides the drop legend, as a drag over the window does
//   save NAME         saves the preset as a name typed into the save dialog would
//   focus             the control holding the keyboard focus: its type, panel and screen bounds
//   quit
#include "core/PluginProcessor.h"
#include "editor/ComponentSearch.h"
#include "editor/GridRow.h"
#include "editor/PluginEditor.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/PresetBar.h"
#include "editor/ResynthesisModulePage.h"
#include "editor/SliderWidgets.h"
#include "editor/TuningPanel.h"
#include "support/NotePeak.h"
#include "support/VirtualDisplay.h"

#include <cstdlib>
#include <cxxabi.h>
#include <iostream>
#include <typeinfo>
#include <string>

namespace
{
using namespace tormeldrizzek;

// The type of the panel or page that holds a row, so that rows of one caption can be told apart.
juce::String typeNameOf(juce::Component& component)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(component).name(), nullptr, nullptr, &status);
    const juce::String text =
        status == 0 && name != nullptr ? juce::String(name) : juce::String(typeid(component).name());
    std::free(name);
    return text.fromLastOccurrenceOf("::", false, false);
}

juce::String sectionOf(juce::Component& row)
{
    auto* holder = row.getParentComponent();
    return holder == nullptr ? juce::String() : typeNameOf(*holder);
}

class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow(TormelDrizzekProcessor& p)
        : juce::DocumentWindow("Tormel Drizzek", juce::Colours::black, 0),
          processor(p)
    {
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        editor = std::make_unique<PluginEditor>(processor);
        setContentNonOwned(editor.get(), true);
        setTopLeftPosition(0, 0);
        setVisible(true);
    }
    ~EditorWindow() override { clearContentComponent(); }

    void run(const juce::String& line)
    {
        auto words = juce::StringArray::fromTokens(line, " ", "\"");
        words.trim();
        words.removeEmptyStrings();
        words.trim();
        // A quoted path ("Cello C3.wav") is one word, without its quotes.
        for (auto& word : words)
            word = word.unquoted();
        if (words.isEmpty())
            return;
        const auto command = words[0];
        auto& out = std::cout;
        if (command == "values")
        {
            for (auto* row : descendantsOf<SliderRow>(*editor))
                out << sectionOf(*row) << " | " << row->label.getText() << " | " << row->slider.getValue() << " | "
                    << row->slider.getTextFromValue(row->slider.getValue()) << "\n";
        }
        else if (command == "handles")
        {
            for (auto* row : descendantsOf<SliderRow>(*editor))
            {
                auto& slider = row->slider;
                if (!slider.isShowing() || !slider.isEnabled())
                    continue;
                const auto local = juce::Point<float>(slider.getPositionOfValue(slider.getValue()),
                                                      static_cast<float>(slider.getHeight()) * 0.5f);
                const auto screen = slider.localPointToGlobal(local);
                out << sectionOf(*row) << " | " << row->label.getText() << " | " << screen.x << " " << screen.y << "\n";
            }
        }
        else if (command == "combos")
        {
            for (auto* box : descendantsOf<juce::ComboBox>(*editor))
                if (box->isShowing())
                {
                    const auto centre = box->localPointToGlobal(box->getLocalBounds().getCentre().toFloat());
                    out << centre.x << " " << centre.y << " | " << box->getText() << "\n";
                }
        }
        else if (command == "drop")
        {
            words.remove(0);
            // A path with spaces comes in quotes.
            for (auto& word : words)
                word = word.unquoted();
            editor->filesDropped(words, 10, 10);
            out << "dropped " << words.size() << "\n";
        }
        else if (command == "load")
        {
            for (auto* page : descendantsOf<ResynthesisModulePage>(*editor))
                page->loadChosenFile(juce::File(words[1]));
            out << "loaded " << words[1] << "\n";
        }
        else if (command == "status")
        {
            for (auto* page : descendantsOf<ResynthesisModulePage>(*editor))
                out << "status | " << page->statusRow.label.getText() << "\n";
        }
        else if (command == "state")
        {
            juce::MemoryBlock state;
            processor.getStateInformation(state);
            out << "saved " << (juce::File(words[1]).replaceWithData(state.getData(), state.getSize()) ? 1 : 0) << "\n";
        }
        else if (command == "peak")
            out << "peak " << testsupport::peakOfANote(processor, 48, 40) << "\n";
        else if (command == "type")
            out << "type " << static_cast<int>(processor.getOscillatorType()) << "\n";
        else if (command == "message")
        {
            for (auto* panel : descendantsOf<TuningPanel>(*editor))
                for (auto* label : descendantsOf<juce::Label>(*panel))
                    out << "label | " << label->getText() << "\n";
        }
        else if (command == "accent")
        {
            setAccentColourIndex(words[1].getIntValue());
            editor->repaint();
            out << "accent " << accentColourIndex() << "\n";
        }
        else if (command == "legend")
        {
            if (words[1] == "on")
                editor->fileDragEnter({}, 10, 10);
            else
                editor->fileDragExit({});
            out << "legend " << words[1] << "\n";
        }
        else if (command == "save")
        {
            // What the save dialog's result does with a name typed into it.
            words.remove(0);
            const auto name = words.joinIntoString(" ").unquoted();
            auto& bar = *descendantsOf<PresetBar>(*editor).at(0);
            bar.saveChosenFile(PresetManager::getPresetsDirectory().getChildFile(name),
                               !juce::FileChooser::isPlatformDialogAvailable());
            out << "saving " << name << "\n";
        }
        else if (command == "focus")
        {
            if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            {
                juce::String panel;
                for (auto* level = focused->getParentComponent(); level != nullptr; level = level->getParentComponent())
                    if (level->getParentComponent() != nullptr
                        && level->getParentComponent()->getParentComponent() == editor.get())
                        panel = typeNameOf(*level);
                out << "focus | " << typeNameOf(*focused) << " | " << panel << " | "
                    << focused->getScreenBounds().toString() << "\n";
            }
            else
                out << "focus | none\n";
        }
        else if (command == "quit")
            juce::MessageManager::getInstance()->stopDispatchLoop();
        else
            out << "unknown command " << command << "\n";
        out << "ok" << std::endl;
    }

private:
    TormelDrizzekProcessor& processor;
    std::unique_ptr<PluginEditor> editor;
};

// Reads commands off the message thread and hands each to it.
class CommandReader : public juce::Thread
{
public:
    explicit CommandReader(EditorWindow& w) : juce::Thread("Commands"), window(w) {}
    void run() override
    {
        std::string line;
        while (!threadShouldExit() && std::getline(std::cin, line))
        {
            juce::WaitableEvent done;
            const juce::String text(line);
            juce::MessageManager::callAsync([this, text, &done] {
                window.run(text);
                done.signal();
            });
            done.wait(-1);
        }
        juce::MessageManager::callAsync([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    }

private:
    EditorWindow& window;
};
} // namespace

int main(int argc, char** argv)
{
    // Without a window manager the framework's requests for its properties fail; let them.
    testsupport::VirtualDisplay::ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI gui;
    TormelDrizzekProcessor processor;
    // A project reopened: the host restores the state before it opens the window.
    if (argc == 3 && juce::String(argv[1]) == "--state")
    {
        juce::MemoryBlock state;
        if (juce::File(argv[2]).loadFileAsData(state))
            processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }
    {
        EditorWindow window(processor);
        CommandReader reader(window);
        reader.startThread();
        juce::MessageManager::getInstance()->runDispatchLoop();
        reader.signalThreadShouldExit();
        reader.stopThread(100);
    }
    return 0;
}

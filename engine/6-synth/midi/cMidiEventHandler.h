/*
 * Declares the receiving end of event dispatch, with each operation taking the concrete event type
 * so that a handler can read its fields directly. Events are passed by const reference and only
 * for the length of the call, so a handler copies whatever it wants to keep.
 */
#pragma once

// Forward declarations are enough because the operations take references and the default bodies
// never look inside an event. A handler that reads fields includes cMidiEvent.h itself.
class cMidiEvent;
class cMidiEventNoteOn;
class cMidiEventNoteOff;
class cMidiEventPolyphonicKeyPressure;
class cMidiEventControlChange;
class cMidiEventProgramChange;
class cMidiEventChannelPressure;
class cMidiEventPitchBender;
class cMidiEventSysex;
class cMidiEventUserVar0;

// Receiver of MIDI events: one operation per event kind, each with an empty default, so a
// handler overrides only the kinds it cares about. An event reaches its operation through
// cMidiEvent::sendTo. The onSpare slots belong to no event kind of this engine and are
// never called; they keep the slot layout of the interface.
class cMidiEventHandler
{
public:
    virtual ~cMidiEventHandler() = default;

    // Virtual functions get their slots in declaration order on common ABIs, so inserting,
    // removing or moving a line here shifts those after it for separately built callers.
    virtual void onSpare0(const cMidiEvent&) {}
    virtual void onSpare1(const cMidiEvent&) {}
    virtual void onSpare2(const cMidiEvent&) {}
    virtual void onSpare3(const cMidiEvent&) {}
    virtual void onSpare4(const cMidiEvent&) {}
    // An event built from a null text arrives with count 0 and a null getText(), so test the count
    // before reading.
    virtual void onUserVar0(const cMidiEventUserVar0&) {}
    virtual void onSpare5(const cMidiEvent&) {}
    // The bytes include the F0 and F7 framing and belong to the sender.
    virtual void onSysex(const cMidiEventSysex&) {}
    virtual void onSpare6(const cMidiEvent&) {}
    virtual void onSpare7(const cMidiEvent&) {}
    virtual void onSpare8(const cMidiEvent&) {}
    virtual void onSpare9(const cMidiEvent&) {}
    virtual void onSpare10(const cMidiEvent&) {}
    virtual void onSpare11(const cMidiEvent&) {}
    virtual void onSpare12(const cMidiEvent&) {}
    virtual void onSpare13(const cMidiEvent&) {}
    virtual void onSpare14(const cMidiEvent&) {}
    virtual void onSpare15(const cMidiEvent&) {}
    virtual void onSpare16(const cMidiEvent&) {}
    virtual void onSpare17(const cMidiEvent&) {}
    virtual void onSpare18(const cMidiEvent&) {}
    virtual void onSpare19(const cMidiEvent&) {}
    virtual void onSpare20(const cMidiEvent&) {}
    virtual void onSpare21(const cMidiEvent&) {}
    virtual void onSpare22(const cMidiEvent&) {}
    virtual void onSpare23(const cMidiEvent&) {}
    virtual void onSpare24(const cMidiEvent&) {}
    virtual void onSpare25(const cMidiEvent&) {}
    virtual void onSpare26(const cMidiEvent&) {}
    virtual void onSpare27(const cMidiEvent&) {}
    virtual void onSpare28(const cMidiEvent&) {}
    virtual void onSpare29(const cMidiEvent&) {}
    virtual void onSpare30(const cMidiEvent&) {}
    virtual void onSpare31(const cMidiEvent&) {}
    virtual void onSpare32(const cMidiEvent&) {}
    virtual void onSpare33(const cMidiEvent&) {}
    virtual void onSpare34(const cMidiEvent&) {}
    virtual void onSpare35(const cMidiEvent&) {}
    virtual void onSpare36(const cMidiEvent&) {}
    virtual void onSpare37(const cMidiEvent&) {}
    virtual void onSpare38(const cMidiEvent&) {}
    virtual void onSpare39(const cMidiEvent&) {}
    virtual void onSpare40(const cMidiEvent&) {}
    virtual void onSpare41(const cMidiEvent&) {}
    virtual void onSpare42(const cMidiEvent&) {}
    virtual void onSpare43(const cMidiEvent&) {}
    virtual void onSpare44(const cMidiEvent&) {}
    virtual void onSpare45(const cMidiEvent&) {}
    virtual void onSpare46(const cMidiEvent&) {}
    // The bend is signed around 0, while CMidiChannel::setPitchBend takes 8192 as centre, so add
    // 8192 when passing it on: -8192 becomes 0 and 0 becomes 8192.
    virtual void onPitchBender(const cMidiEventPitchBender&) {}
    virtual void onChannelPressure(const cMidiEventChannelPressure&) {}
    virtual void onProgramChange(const cMidiEventProgramChange&) {}
    // The event constructors do no range check, so controller and value arrive exactly as the
    // sender gave them.
    virtual void onControlChange(const cMidiEventControlChange&) {}
    virtual void onPolyphonicKeyPressure(const cMidiEventPolyphonicKeyPressure&) {}
    virtual void onNoteOff(const cMidiEventNoteOff&) {}
    virtual void onSpare47(const cMidiEvent&) {}
    // A note-on with velocity 0 arrives here too, not at onNoteOff, because dispatch goes by class
    // and ignores the velocity.
    virtual void onNoteOn(const cMidiEventNoteOn&) {}
    virtual void onSpare48(const cMidiEvent&) {}
    virtual void onSpare49(const cMidiEvent&) {}
};

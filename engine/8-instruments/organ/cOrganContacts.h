#pragma once

#include <algorithm>

// What a key does to the contacts of a tone-generator organ (Vox, Farfisa): each contact links
// the key to one oscillator, which keeps the list of its closed contacts and is updated after
// every change. Contact needs m_closed (flag) and m_oscillator, whose m_closed is that list.

// Every open contact joins its oscillator's list; the oscillator is updated, the contact closed.
template <class Contact, class Update>
void closeContacts(Contact* contacts, int count, Update&& update)
{
    for (int c = 0; c < count; ++c)
    {
        Contact& contact = contacts[c];
        if (contact.m_closed)
            continue;
        contact.m_oscillator->m_closed.push_back(&contact);
        update(*contact.m_oscillator);
        contact.m_closed = true;
    }
}

// Every closed contact leaves its oscillator's list (its first entry); the oscillator is
// updated, the contact opened.
template <class Contact, class Update>
void openContacts(Contact* contacts, int count, Update&& update)
{
    for (int c = 0; c < count; ++c)
    {
        Contact& contact = contacts[c];
        if (!contact.m_closed)
            continue;
        auto& closed = contact.m_oscillator->m_closed;
        const auto found = std::find(closed.begin(), closed.end(), &contact);
        if (found != closed.end())
            closed.erase(found);
        update(*contact.m_oscillator);
        contact.m_closed = false;
    }
}

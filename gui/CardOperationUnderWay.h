#pragma once

// Marks a card operation of the main window (a connect, a PIN operation) as under way for as
// long as it lives, so that the watch does not look at the readers in the middle of it.
class CardOperationUnderWay
{
public:
    explicit CardOperationUnderWay(int& count) : m_count(count) { ++m_count; }
    ~CardOperationUnderWay() { --m_count; }

    CardOperationUnderWay(const CardOperationUnderWay&) = delete;
    CardOperationUnderWay& operator=(const CardOperationUnderWay&) = delete;

private:
    int& m_count;
};

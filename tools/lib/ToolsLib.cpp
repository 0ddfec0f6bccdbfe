// Translation unit that keeps the tools library non-empty.

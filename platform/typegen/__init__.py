"""Turns type definitions into C++. docs/definitions.md describes the input."""

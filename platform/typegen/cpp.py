"""The few pieces of C++ that the generator has to take apart or put together."""

import re
from dataclasses import dataclass, field
from typing import NamedTuple, Optional

SIGNATURE = re.compile(
    r"(?P<prefix>(?:(?:static|virtual) )?)(?P<result>.+?[ &*])(?P<name>[\w:]+)"
    r"\((?P<parameters>.*)\)(?P<const> const)?(?P<suffix>(?: noexcept| override| = 0)*)$"
)
PARAMETER = re.compile(r"(?P<type>.+?[ &*])(?P<name>\w+)(?P<default> = .+)?$")


class Parameter(NamedTuple):
    type: str
    name: str
    default: str = ""

    @property
    def plain_type(self):
        return self.type.removeprefix("const ").removesuffix("&")


@dataclass
class Function:
    """A member or free function. One without a body is written by hand."""

    result: str
    name: str
    parameters: list = field(default_factory=list)
    body: Optional[list] = None
    const: bool = False
    prefix: str = ""
    suffix: str = ""
    inline: bool = False
    private: bool = False
    access: Optional[str] = None  # The Zyl::Access of a function that is registered by name.
    gives_relative: bool = False  # Its result is read-only when the object is.

    @property
    def head(self):
        """The parameter list and qualifiers, as a definition repeats them."""
        parameters = ", ".join(f"{p.type} {p.name}" for p in self.parameters)
        return f"({parameters}){' const' * self.const}"

    @property
    def declaration(self):
        parameters = ", ".join(f"{p.type} {p.name}{p.default}" for p in self.parameters)
        name = self.name.rpartition("::")[2]
        return (
            f"{self.prefix}{self.result} {name}({parameters}){' const' * self.const}{self.suffix}"
        )


def parse_signature(text):
    """Raises ValueError for what is no function declaration with named parameters."""
    match = SIGNATURE.match(" ".join(text.split()))
    if not match:
        raise ValueError(text)
    parameters = []
    for piece in split_parameters(match["parameters"]):
        parameter = PARAMETER.match(piece)
        if not parameter:
            raise ValueError(text)
        parameters.append(
            Parameter(parameter["type"].strip(), parameter["name"], parameter["default"] or "")
        )
    return Function(
        match["result"].strip(),
        match["name"],
        parameters,
        const=bool(match["const"]),
        prefix=match["prefix"],
        suffix=match["suffix"],
    )


def split_parameters(text):
    pieces, depth = [""], 0
    for character in text:
        depth += (character in "<({") - (character in ">)}")
        if character == "," and depth == 0:
            pieces.append("")
        else:
            pieces[-1] += character
    return [piece.strip() for piece in pieces if piece.strip()]


def string_literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def upper_first(name):
    return name[0].upper() + name[1:]


def lower_first(name):
    return name[0].lower() + name[1:]


def names(parameters):
    return ", ".join(parameter.name for parameter in parameters)


def block(head, lines):
    return [head + " {", *("  " + line for line in lines), "}"]

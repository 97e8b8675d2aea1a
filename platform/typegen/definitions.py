"""Reads the definition files and resolves the type names in them."""

import re
from dataclasses import dataclass, field
from pathlib import Path

import yaml

from . import cpp

NUMBERS = ("U8", "U16", "U32", "U64", "S32", "S64")
TEXTS = ("Zyl::String", "Zyl::String8", "Zyl::Name")
FUNCTION_LISTS = {"operations", "methods", "helpers"}
CLASS_KEYS = {"arguments", "attributes", "members", "includes"} | FUNCTION_LISTS
OBJECT_KEYS = CLASS_KEYS | {"base", "abstract", "start", "stop", "header"}
KEYS_OF_KIND = {
    "entity": OBJECT_KEYS,
    "machine": OBJECT_KEYS,
    "value": CLASS_KEYS,
    "range": {"base", "range", "values", "constants", "default", "message", "operations"},
    "enum": {"base", "values"},
    "scalar": {"header"},
}
TYPE_NAME = re.compile(r"(?<![\w:])(?:::)?[A-Z]\w*(?:::[A-Z]\w*)*")


class DefinitionError(Exception):
    pass


class Loader(getattr(yaml, "CBaseLoader", yaml.BaseLoader)):
    """Leaves every scalar as text, so that `null` and `on` are names, and refuses repeated keys."""

    def construct_mapping(self, node, deep=False):
        keys = [key.value for key, _ in node.value]
        for key, _ in node.value:
            if keys.count(key.value) > 1:
                raise yaml.MarkedYAMLError(
                    None, None, f"'{key.value}' is given twice", key.start_mark
                )
        return super().construct_mapping(node, deep)


def as_list(value):
    return value if isinstance(value, list) else [value] if value else []


@dataclass(eq=False)
class File:
    path: Path
    root: Path
    project: "Project"
    types: list = field(default_factory=list)
    functions: list = field(default_factory=list)

    @property
    def stem(self):
        return f"{self.path.relative_to(self.root).with_suffix('')}.gen"

    def fail(self, reason):
        raise DefinitionError(f"{self.path}: {reason}")

    def find(self, name, scope):
        """Looks a type up from the scope outwards, as C++ would."""
        scopes = [] if name.startswith("::") else scope.split("::")
        for depth in range(len(scopes), -1, -1):
            found = self.project.types.get("::".join([*scopes[:depth], name.removeprefix("::")]))
            if found and (not found.file or found.file.root in (self.root, self.project.roots[0])):
                return found
        return None

    def qualify(self, code, scope):
        """Spells out the declared types in a piece of C++, which is how their headers are found."""

        def spell(match):
            found = self.find(match[0], scope)
            return found.cpp if found else match[0]

        return TYPE_NAME.sub(spell, code)

    def function(self, text, scope, fail):
        try:
            function = cpp.parse_signature(text)
        except (ValueError, AttributeError):
            fail(f"'{text}' is no function declaration with named parameters")
        scope = scope or function.name.rpartition("::")[0]
        function.result = self.qualify(function.result, scope)
        function.parameters = [
            p._replace(type=self.qualify(p.type, scope)) for p in function.parameters
        ]
        return function


@dataclass(eq=False)
class Type:
    name: str
    kind: str
    file: File = None
    definition: dict = field(default_factory=dict)

    def fail(self, reason):
        self.file.fail(f"{self.name}: {reason}")

    def resolve(self, name):
        found = isinstance(name, str) and self.file.find(name, self.name)
        return found or self.fail(f"unknown type '{name}'")

    @property
    def cpp(self):
        return f"::{self.name}" if self.file else self.name

    @property
    def short_name(self):
        return self.name.rpartition("::")[2]

    @property
    def outer(self):
        """The type that this one is nested in, if any."""
        return self.file and self.file.project.types.get(self.name.rpartition("::")[0])

    @property
    def namespace(self):
        return self.outer.namespace if self.outer else self.name.rpartition("::")[0]

    @property
    def local_name(self):
        return self.name.removeprefix(f"{self.namespace}::")

    @property
    def is_object(self):
        return self.kind in ("entity", "machine")

    @property
    def is_generated(self):
        return "header" not in self.definition

    @property
    def header(self):
        return self.definition.get("header", f"{self.file.stem}.h")

    @property
    def parameter_type(self):
        return f"const {self.cpp}&" if self.kind in ("text", "value") else self.cpp

    def literal(self, text, fail):
        """The C++ expression for a value as a definition writes it."""
        if self.kind == "bool" and text in ("true", "false"):
            return text
        if self.kind == "double" and text == "inf":
            return "Zyl::endOfTime"
        if self.kind == "double" and re.fullmatch(r"-?[\d.]+(e-?\d+)?", text):
            return text
        if self.kind in ("text", "scalar"):
            return f"{self.cpp}({cpp.string_literal(text)})"
        if self.kind == "enum" and text in self.definition["values"]:
            return f"{self.cpp}::{text}"
        if self.kind == "range" and text in self.definition.get("constants", {}):
            return f"{self.cpp}::{text}()"
        if self.kind in ("number", "range", "enum") and re.fullmatch(r"-?\d+|0x[\dA-Fa-f]+", text):
            return f"{self.cpp}({text})"
        return fail(f"'{text}' is no {self.name}")


@dataclass
class Project:
    roots: list
    files: list = field(default_factory=list)
    types: dict = field(default_factory=dict)


def load(roots):
    project = Project(roots)
    built_in = {"bool": "bool", "double": "double"}
    built_in |= dict.fromkeys(NUMBERS, "number") | dict.fromkeys(TEXTS, "text")
    project.types = {name: Type(name, kind) for name, kind in built_in.items()}
    for root in roots:
        for path in sorted(root.rglob("*.yaml")):
            project.files.append(read(File(path, root, project)))
    for type_ in project.types.values():
        if type_.outer and type_.outer.file is not type_.file:
            type_.fail(f"must be in the file of {type_.outer.name}")
    return project


def read(file):
    try:
        document = yaml.load(file.path.read_text(), Loader)
    except yaml.YAMLError as error:
        file.fail(error)
    if not isinstance(document, dict):
        file.fail("a definition file maps type names to definitions")
    file.functions = as_list(document.pop("functions", []))
    for name, definition in document.items():
        kind = definition.get("kind") if isinstance(definition, dict) else None
        type_ = Type(name, kind, file, definition)
        if kind not in KEYS_OF_KIND:
            type_.fail(f"needs a kind: one of {', '.join(KEYS_OF_KIND)}")
        if "::" not in name:
            type_.fail("needs a namespace")
        for key in definition.keys() - KEYS_OF_KIND[kind] - {"kind", "doc"}:
            type_.fail(f"the kind {kind} takes no '{key}'")
        if earlier := file.project.types.get(name):
            type_.fail(f"is already defined in {earlier.file.path if earlier.file else 'C++'}")
        file.project.types[name] = type_
        file.types.append(type_)
    return file

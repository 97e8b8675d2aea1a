"""The forms of a keyed attribute."""

from .attributes import Attribute, Child, Derived, Watcher, same_type
from .cpp import Function, Parameter, block
from .definitions import as_list

COLLECTION_KEYS = {"key", "keyField", "count"}


class Collection(Attribute):
    """What every keyed form shares: presence, count, walks and removal of everything."""

    def __init__(self, *arguments):
        super().__init__(*arguments)
        self.key = self.owner.type.resolve(self.definition.get("key", "U32"))
        if self.key.is_object:
            self.fail("a key is a value")
        self.key_parameter = Parameter(self.key.parameter_type, "key")

    @property
    def container(self):
        return f"Zyl::RbTreeMap<{self.key.cpp}, {self.element}>"

    @property
    def walks_read_only(self):
        return False

    def aliases(self):
        view = f"Zyl::PtrConst<{self.type.cpp}>" if self.walks_read_only else ""
        yield f"{self.Name}Iterator", f"{self.container}::Iterator<>"
        yield f"{self.Name}IteratorConst", f"{self.container}::Iterator<{view}>"

    def data(self):
        return [f"{self.container} {self.storage};"]

    def callbacks(self):
        key = [Parameter(self.key.parameter_type, "key")]
        return [(f"on{self.Name}", key), (f"on{self.Name}zylImmediate", []), (f"on{self.Name}", [])]

    def key_of(self, variable, element_type):
        """The expression for the key that an element carries in its `keyField`."""
        field = self.definition["keyField"]
        if field == "self":
            return variable
        self.owner.class_of(element_type).attribute(field, self.fail)
        return f"{variable}{'->' if element_type.is_object else '.'}{field}()"

    def common_functions(self, removed):
        x, key = self.name, [self.key_parameter]
        options = {"const": True, "access": "reads"}
        yield Function("bool", f"{x}Has", key, [f"return {self.storage}.contains(key);"], **options)
        for name in [f"{x}Count", *as_list(self.definition.get("count"))]:
            yield Function(
                "U32", name, [], [f"return {self.storage}.size();"], inline=True, **options
            )
        at = [Parameter(f"{self.Name}Iterator&", "at")]
        step = ["if (!at) return {};", "const auto key = at.key();", f"auto removed = {x}Del(key);"]
        yield self.mutator(removed, "Del", at, [*step, "++at;", "return removed;"], access=None)
        everything = [f"for (auto at = {x}Iterator(); at;) {x}Del(at);"]
        yield self.mutator("void", "DelAll", [], everything)
        yield from self.walks([])
        yield from self.walks([self.key_parameter._replace(name="firstKey")])

    def walks(self, parameters):
        name, iterator = f"{self.name}Iterator", f"{self.Name}Iterator"
        is_object = self.owner.type.is_object
        passed = ", ".join(["this" if is_object else "nullptr", *(p.name for p in parameters)])
        body = [f"return {self.storage}.walk({passed});"]
        if not is_object:
            # Nothing could keep a temporary value alive for the length of the walk.
            yield Function(iterator, name, parameters, body, const=True, suffix="&", inline=True)
            yield Function(iterator, name, parameters, const=True, suffix="&& = delete")
            return
        yield Function(iterator, name, parameters, body, const=not self.walks_read_only)
        if self.walks_read_only:
            body = [f"return {self.storage}.walk<Zyl::PtrConst<{self.type.cpp}>>({passed});"]
            yield Function(f"{iterator}Const", name, parameters, body, const=True)

    def taking(self, *steps):
        """The body of a removal by key, which may refer into the element that goes."""
        absent = self.default or "{}"
        return [
            f"auto removed = {self.storage}.take(key);",
            f"if (!removed) return {absent};",
            *steps,
            *self.notify("key"),
            "return std::move(*removed);",
        ]

    @property
    def copied_key(self):
        return [Parameter(self.key.cpp, "key")]


class Elements(Collection):
    """A collection of values or of counted references."""

    keys = COLLECTION_KEYS | {"default"}

    def functions(self):
        x, value = self.name, self.parameter("value")
        absent = f", {self.default}" if self.default else ""
        read = [f"return {self.storage}.get(key{absent});"]
        yield Function(self.element, x, [self.key_parameter], read, const=True, access="reads")
        body = [self.require_present("value")] if self.type.is_object else []
        parameters = [self.key_parameter, value]
        if "keyField" in self.definition:
            body.append(f"const {self.key.cpp} key = {self.key_of('value', self.type)};")
            parameters = [value]
        body += [f"if (!new{self.Name}(key, value)) return;", *self.notify("key")]
        yield self.mutator("void", "Is", parameters, body)
        yield self.mutator(self.element, "Del", self.copied_key, self.taking())
        store = [f"return {self.storage}.put(key, value);"]
        yield Function("bool", f"new{self.Name}", [self.key_parameter, value], store, private=True)
        yield from self.common_functions(self.element)


class Queue(Elements):
    keys = {"count", "metadata"}

    @property
    def metadata(self):
        """The value that tells the head's and the tail's sequence numbers."""
        metadata = self.owner.type.resolve(self.definition.get("metadata", "::Zyl::QueueMetadata"))
        fields = self.owner.class_of(metadata).visible_attributes if metadata.kind == "value" else {}
        if any(name not in fields or fields[name].type.name != "U32" for name in ("head", "tail")):
            self.fail(f"the metadata {metadata.name} is no value with the U32 fields head and tail")
        return metadata

    @property
    def container(self):
        return f"Zyl::LinkQueue<{self.element}>"

    def functions(self):
        yield from super().functions()
        x, queue = self.name, self.storage
        yield self.mutator(
            "void", "Enq", [self.parameter("value")], [f"{x}Is({queue}.tail++, value);"]
        )
        head = [f"const auto oldest = {queue}.oldest();", "if (!oldest) return {};"]
        head += [f"{queue}.head = *oldest + 1;", f"return {x}Del(*oldest);"]
        yield self.mutator(self.element, "Deq", [], head)
        metadata = self.metadata
        read = [f"return {metadata.cpp}({queue}.head, {queue}.tail);"]
        yield Function(metadata.cpp, f"{x}Metadata", [], read, const=True, access="reads")
        write = [f"{queue}.head = metadata.head();", f"{queue}.tail = metadata.tail();"]
        yield self.mutator(
            "void", "MetadataIs", [Parameter(metadata.parameter_type, "metadata")], write
        )


class Children(Collection, Child):
    """Keyed children: one that is there is kept or refused, never replaced."""

    keys = COLLECTION_KEYS | Child.keys

    @property
    def walks_read_only(self):
        return self.is_adopted

    @property
    def is_named_by_key(self):
        return self.child.argument_names == ["name"] and self.key.kind != "text"

    @property
    def parameters(self):
        return [self.key_parameter] if self.is_named_by_key else super().parameters

    def passed(self):
        return "Zyl::text(key)" if self.is_named_by_key else super().passed()

    def find_key(self):
        if self.is_named_by_key:
            return []
        first = self.arguments[0].name if self.arguments else "name"
        field = self.child.attribute(self.definition.get("keyField", first), self.fail)
        if not same_type(field.type, self.key):
            self.fail(f"'{field.name}' of {self.type.name} is no {self.key.name}")
        if isinstance(field, Derived):
            holder, source = field.source
            key = f"{holder.name}->{source.name}()"
            return [self.require_present(holder.name), f"const {self.key.cpp} key = {key};"]
        if field not in self.arguments:
            self.fail(f"the key '{field.name}' does not come from the arguments")
        return [] if field.name == "key" else [f"const {self.key.cpp} key = {field.name};"]

    def functions(self):
        yield from self.readers([self.key_parameter], f"{self.storage}.get(key)", inline=False)
        fixed = [] if self.is_named_by_key else [a.name for a in self.arguments if a.is_fixed]
        same = [f'Zyl::requireSame("{name}", {name}, held->{name}());' for name in fixed]
        keep = [*self.updates(), *same, "return held;"]
        body = self.find_key() + block(f"if (const auto held = {self.storage}.get(key))", keep)
        body += self.creation(f"{self.storage}.put(key, child);", "key")
        yield self.mutator(self.element, "Is", self.parameters, body)
        yield self.mutator(
            self.element, "Del", self.copied_key, self.taking(*self.disown("*removed"))
        )
        yield self.factory()
        yield from self.common_functions(self.element)

    def removal(self):
        return f"{self.name}DelAll();"


class Watchers(Collection, Watcher):
    keys = COLLECTION_KEYS | Watcher.keys

    def functions(self):
        key, entity = self.key_parameter, self.watched.parameter("entity")
        held = f"{self.storage}.get(key)"
        yield from self.readers([key], held)
        body = [self.require_present("entity")]
        if "keyField" in self.definition:
            # A watcher is filed under the key of what it watches, whatever key it is handed, or
            # one entity would have two watchers.
            own = f"{self.key.cpp}({self.key_of('entity', self.watched.type)})"
            body.append(f"if (key != {own}) return {self.name}Is(entity);")
        body += self.pointing(held, f"{self.storage}.put(key, new{self.Name}(entity));", "key")
        yield self.mutator("void", "Is", [key, entity], body)
        if "keyField" in self.definition:
            filed = f"{self.name}Is({self.key.cpp}({self.key_of('entity', self.watched.type)}), entity);"
            yield self.mutator("void", "Is", [entity], [self.require_present("entity"), filed])
        removal = self.dropping(f"{self.storage}.take(key).value_or(nullptr)", "key")
        yield self.mutator(self.watched.element, "Del", self.copied_key, removal)
        yield self.factory()
        yield from self.common_functions(self.watched.element)
        yield from self.followers()

    def follow_steps(self, entity, field):
        x = self.name
        one = [f"if (const auto entity = {entity}) return {x}Is(key, entity);", f"{x}Del(key);"]
        yield [self.key_parameter], one
        yield [], [
            f"for (const auto& [key, _] : input->{field.name}Iterator()) follow{self.Name}(key);",
            f"for (const auto& [key, _] : {x}Iterator()) follow{self.Name}(key);",
        ]

    def removal(self):
        return f"{self.name}DelAll();"

#!/usr/bin/env python3
"""Expected renderings of the template corpus, from Python's Jinja2.

Renders every case with Jinja2 3.1.6 set up the way the server sets up its own
engine: HTML escaping of & < > " ' / as &amp; &lt; &gt; &quot; &#x27; &#x2f;
for .html/.htm/.xml/.xhtml names, None and booleans printed as Python words,
the tojson filter and the seven global functions, and Jinja2's defaults for
the rest. The results go to servidor/casos/plantillas_jinja2.tsv, which the
C++ tests compare byte for byte (so the tests need no Python).

Two kinds of cases: generated ones, each with its own small set of
templates, and pages of the built-in tree (PAGINAS below, as the templates
arrive), loaded from plantillas/ with the loader's name rules and the
load-time patches read from the table in servidor/plantillas.cc.

Run from anywhere:  python3 tools/oraculo/plantillas_jinja2.py

Where Jinja2 and the server's engine part ways on purpose the corpus simply
has no case: attribute access on a map always reads the key (Jinja2 prefers
a dict method such as `items`), only the subset of the syntax the templates
use exists, and unsupported loop attributes are an error.
"""

import itertools
import json
import math
import os
import re
import sys

import jinja2
from jinja2 import nodes
from jinja2.compiler import CodeGenerator
from jinja2.utils import pass_eval_context
from markupsafe import Markup

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SALIDA = os.path.join(RAIZ, "servidor", "casos", "plantillas_jinja2.tsv")

assert jinja2.__version__ == "3.1.6", jinja2.__version__


class ErrorMotor(Exception):
    """An error of the server's own functions, with the engine's kind."""

    def __init__(self, tipo, detalle=""):
        super().__init__(detalle)
        self.tipo = tipo


# ---------------------------------------------------------------- escaping

def escapar(s):
    return (s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&#x27;").replace("/", "&#x2f;"))


def escape_por_nombre(nombre):
    if nombre is None:
        return False
    return nombre.lower().endswith((".html", ".htm", ".xml", ".xhtml"))


@pass_eval_context
def formatear(ctx, v):
    # Jinja2 escapes what finalize returns unless it is Markup, so the escaping
    # of the server is done here and handed back as Markup.
    if isinstance(v, jinja2.Undefined):
        return ""
    if v is None:
        return "None"
    if isinstance(v, bool):
        return "True" if v else "False"
    if hasattr(v, "__html__"):
        return v
    s = str(v)
    return Markup(escapar(s)) if ctx.autoescape else s


class SinConstantes(CodeGenerator):
    # Jinja2 folds constant output at compile time and escapes it there with
    # markupsafe (&#39; for an apostrophe); send it through finalize instead.
    def _output_child_to_const(self, node, frame, finalize):
        raise nodes.Impossible()


# ---------------------------------------------------------------- icons

def leer_iconos():
    fuente = open(os.path.join(RAIZ, "transversal", "iconos.cc"), encoding="utf-8").read()
    filas = re.findall(r'\{"([a-z-]+)",\s*R"\((.*?)\)",\s*R"\((.*?)\)"\}', fuente, re.S)
    faltante = re.search(r'DIBUJO_FALTANTE =\s*R"\((.*?)\)";', fuente, re.S).group(1)
    assert len(filas) == 69, len(filas)
    return filas, faltante


ICONOS, DIBUJO_FALTANTE = leer_iconos()
NOMBRES = sorted(n for n, _, _ in ICONOS)


def escapar_icono(s):
    return (s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&#x27;"))


def svg_icono(nombre, clase, etiqueta):
    c = "ico" + (" " + escapar_icono(clase) if clase else "")
    a = ('role="img" aria-label="%s"' % escapar_icono(etiqueta)) if etiqueta else 'aria-hidden="true"'
    if nombre in NOMBRES:
        return ('<svg class="%s" viewBox="0 0 24 24" %s focusable="false"><use href="#i-%s"></use></svg>'
                % (c, a, nombre))
    return ('<svg class="%s ico-faltante" data-ico-faltante="%s" viewBox="0 0 24 24" %s focusable="false">%s</svg>'
            % (c, escapar_icono(nombre), a, DIBUJO_FALTANTE))


def sprite():
    relleno = ('<g class="ico-relleno" fill="currentColor" fill-opacity=".2" stroke="none" '
               'style="fill:var(--ico-relleno,currentColor);fill-opacity:var(--ico-opacidad,.2)">')
    contorno = ('<g class="ico-contorno" fill="none" stroke="currentColor" stroke-width="1.8" '
                'stroke-linecap="round" stroke-linejoin="round">')
    s = ('<svg xmlns="http://www.w3.org/2000/svg" aria-hidden="true" focusable="false" width="0" height="0" '
         'style="position:absolute;width:0;height:0;overflow:hidden"><defs>')
    for nombre, r, c in sorted(ICONOS):
        s += '<symbol id="i-%s" viewBox="0 0 24 24">%s%s</g>%s%s</g></symbol>' % (nombre, relleno, r, contorno, c)
    return s + "</defs></svg>"


# ---------------------------------------------------------------- functions

def texto_valor(v):
    if isinstance(v, str):
        return str(v)
    if v is None or isinstance(v, jinja2.Undefined):
        return "None" if v is None else ""
    return formatear_texto(v)


def formatear_texto(v):
    if isinstance(v, bool):
        return "True" if v else "False"
    return str(v)


def sin_argumentos(f):
    def envoltura(*args, **kwargs):
        if args or kwargs:
            raise ErrorMotor("too many arguments")
        return f()
    return envoltura


def limitar(args, kwargs, maximo, admitidos):
    if len(args) > maximo:
        raise ErrorMotor("too many arguments")
    for k in kwargs:
        if k not in admitidos:
            raise ErrorMotor("too many arguments")


def codificar_ruta(s):
    libres = set(b"_.-~!$&'()*+,/:;=@")
    r = []
    for b in s.encode("utf-8"):
        if (0x30 <= b <= 0x39) or (0x41 <= b <= 0x5A) or (0x61 <= b <= 0x7A) or b in libres:
            r.append(chr(b))
        else:
            r.append("%%%02X" % b)
    return "".join(r)


def citado(s):
    r = '"'
    for c in s:
        if c == '"':
            r += '\\"'
        elif c == "\\":
            r += "\\\\"
        elif c == "\n":
            r += "\\n"
        elif c == "\r":
            r += "\\r"
        elif c == "\t":
            r += "\\t"
        elif c == "\0":
            r += "\\0"
        elif not c.isprintable():
            r += "\\u{%x}" % ord(c)
        else:
            r += c
    return r + '"'


# url_for and ico are the Python functions their signatures say: Python
# binds the arguments (a missing one is its TypeError) before the body runs,
# and a keyword given an undefined value is given.
def url_for(endpoint, /, *posicionales, **valores):
    if posicionales:
        raise ErrorMotor("too many arguments")
    endpoint = texto_valor(endpoint)
    if endpoint != "static":
        raise ErrorMotor("invalid operation", "url_for(%s) no está traducido: sólo 'static'" % citado(endpoint))
    limitar((), valores, 0, ("filename",))
    if "filename" not in valores:
        raise ErrorMotor("missing argument", "missing keyword argument 'filename'")
    return "/static/" + codificar_ruta(texto_valor(valores["filename"]))


def texto_opcional(v):
    if v is None or isinstance(v, jinja2.Undefined) or not v:
        return None
    return texto_valor(v)


def ico(nombre, /, *posicionales, **claves):
    args = (nombre,) + posicionales
    limitar(args, claves, 3, ("clase", "etiqueta"))
    kwargs = claves
    n = args[0]
    nombre = "None" if n is None or isinstance(n, jinja2.Undefined) else texto_valor(n)

    def opcional(clave, posicion):
        if clave in kwargs:
            return texto_opcional(kwargs[clave])
        if posicion < len(args):
            return texto_opcional(args[posicion])
        return None

    return Markup(svg_icono(nombre, opcional("clase", 1), opcional("etiqueta", 2)))


UNIDADES = [("g", "MASA", 1000, 3), ("kg", "MASA", 1000000, 6), ("litro", "VOLUMEN", 1000000, 6),
            ("ml", "VOLUMEN", 1000, 3), ("unidad", "UNIDAD", 1000, 0)]


def a_json(v):
    if isinstance(v, jinja2.Undefined):
        raise ErrorMotor("undefined value", "Object of type Undefined is not JSON serializable")
    if v is None or isinstance(v, bool):
        return v
    if isinstance(v, int):
        if -2 ** 63 <= v < 2 ** 64:
            return v
        raise ErrorMotor("invalid operation", "número no serializable")
    if isinstance(v, float):
        return v if math.isfinite(v) else None
    if isinstance(v, str):
        return str(v)
    if isinstance(v, (list, tuple)):
        return [a_json(x) for x in v]
    if isinstance(v, dict):
        return {(k if isinstance(k, str) else str(k)): a_json(x) for k, x in v.items()}
    raise ErrorMotor("invalid operation", "tojson de un Plain no está traducido")


def tojson(v, *args, **kwargs):
    if args or kwargs:
        raise ErrorMotor("too many arguments")
    t = json.dumps(a_json(v), ensure_ascii=True, sort_keys=True, separators=(", ", ": "))
    t = t.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026").replace("'", "\\u0027")
    return Markup(t)


def entorno(plantillas):
    # No templates of its own: the case renders a page of the built-in tree.
    cargador = jinja2.DictLoader(plantillas) if plantillas else jinja2.FunctionLoader(cargar_incorporada)
    e = jinja2.Environment(loader=cargador, autoescape=escape_por_nombre, finalize=formatear)
    e.code_generator_class = SinConstantes
    e.filters["tojson"] = tojson
    e.globals.update({
        "url_for": url_for,
        "ico": ico,
        "sprite_iconos": sin_argumentos(lambda: Markup(sprite())),
        "iconos_nombres": sin_argumentos(lambda: list(NOMBRES)),
        "iconos_dibujo_faltante": sin_argumentos(lambda: DIBUJO_FALTANTE),
        "unidades_entrada": sin_argumentos(lambda: {u: d for u, _, _, d in UNIDADES}),
        "unidades_fisicas": sin_argumentos(lambda: {u: [dim, f] for u, dim, f, _ in UNIDADES}),
    })
    return e


# ---------------------------------------------------------------- built-in tree

def leer_parches():
    fuente = open(os.path.join(RAIZ, "servidor", "plantillas.cc"), encoding="utf-8").read()
    tabla = re.search(r"std::array<Parche, (\d+)> kParches(.*?)\}\};", fuente, re.S)
    if tabla is None:
        assert re.search(r"std::array<Parche, 0> kParches\{\};", fuente), "no encuentro la tabla de parches"
        return []
    # Rows are {"name", R"d(find)d", R"d(replace)d", "note"}, any raw-string delimiter d.
    filas = re.findall(r'\{\s*"([^"]*)"\s*,\s*R"([^(]*)\((.*?)\)\2"\s*,\s*R"([^(]*)\((.*?)\)\4"\s*,\s*"([^"]*)"\s*\}',
                       tabla.group(2), re.S)
    assert len(filas) == int(tabla.group(1)), "filas de parches en otra forma: %d de %s" % (len(filas), tabla.group(1))
    return [(p, b, r, n) for p, _, b, _, r, n in filas]


PARCHES = leer_parches()


def cargar_incorporada(nombre):
    raiz = os.path.join(RAIZ, "plantillas")

    def leer(rel):
        ruta = os.path.join(raiz, *rel.split("/"))
        if not os.path.isfile(ruta):
            return None
        return open(ruta, "rb").read()

    if len(nombre) >= 7 and nombre.startswith("acceso/"):
        datos = leer(nombre)
        try:
            return None if datos is None else datos.decode("utf-8")
        except UnicodeDecodeError:
            return None
    piezas = nombre.split("/")
    if any(p in ("", ".", "..") or "\\" in p for p in piezas):
        return None
    datos = leer(nombre)
    if datos is None:
        return None
    try:
        texto = datos.decode("utf-8")
    except UnicodeDecodeError:
        raise ErrorMotor("invalid operation", "no se pudo leer la plantilla")
    for plantilla, buscar, reemplazo, nota in PARCHES:
        if plantilla != nombre:
            continue
        veces = texto.count(buscar)
        if veces != 1:
            raise ErrorMotor("invalid operation", "el parche de kelp sobre %s (%s) no calza: su texto aparece %d veces"
                             % (nombre, nota, veces))
        texto = texto.replace(buscar, reemplazo, 1)
    return texto


def tipo_de_error(exc):
    if isinstance(exc, ErrorMotor):
        return exc.tipo
    if isinstance(exc, (jinja2.TemplateNotFound, jinja2.TemplatesNotFound)):
        return "template not found"
    if isinstance(exc, (jinja2.TemplateSyntaxError, SyntaxError)):
        return "syntax error"
    if isinstance(exc, jinja2.UndefinedError):
        return "undefined value"
    if isinstance(exc, TypeError) and ("takes not more than" in str(exc) or "takes no keyword" in str(exc)):
        return "too many arguments"
    if isinstance(exc, TypeError) and re.search(r"missing \d+ required (positional|keyword-only) argument", str(exc)):
        return "missing argument"
    return "invalid operation"


# ---------------------------------------------------------------- corpus

CASOS = []


def caso(nombre, texto, contexto=None, principal="t.html", otras=None):
    plantillas = {principal: texto}
    plantillas.update(otras or {})
    CASOS.append((nombre, principal, plantillas, contexto or {}))


def leer_prompt(nombre):
    """The text of one of the AI instructions of servidor/app/paginas.cc."""
    import ast
    fuente = open(os.path.join(RAIZ, "servidor", "app", "paginas.cc"), encoding="utf-8").read()
    cuerpo = re.search(r"constexpr std::string_view %s =(.*?);\n" % nombre, fuente, re.S)
    assert cuerpo, "no encuentro %s" % nombre
    return "".join(ast.literal_eval('"%s"' % t) for t in re.findall(r'"((?:[^"\\]|\\.)*)"', cuerpo.group(1)))


# Pages of the built-in tree with the context their screen renders them
# with: (case name, template name, context).
PAGINAS = [
    # The assistant's step bar with its way back, around the resale form.
    ("pagina_asistente_producto_comprado", "asistente_producto_comprado.html", {}),
    # The instructions for an AI inside a text area, quotes and all.
    ("pagina_asistente_menu", "asistente_menu.html", {"prompt": leer_prompt("kCarta")}),
]
assert len(PAGINAS[1][2]["prompt"].encode("utf-8")) == 859

for _nombre, _plantilla, _contexto in PAGINAS:
    CASOS.append((_nombre, _plantilla, {}, _contexto))


# The checks of the task, first.
caso("formato_basico", "{{ a }}|{{ b }}|{{ c }}|{{ d }}", {"a": None, "b": True, "d": "a/<b>"})
caso("unidades_entrada", "{{ unidades_entrada()|tojson }}")
caso("unidades_fisicas", "{{ unidades_fisicas()|tojson }}")
caso("tojson_html", "{{ 'a<b>&\\'c'|tojson }}")
caso("tojson_2_64", "{{ 18446744073709551616|tojson }}")
caso("tojson_2_64_menos_1", "{{ 18446744073709551615|tojson }}")
caso("tojson_menor_i64", "{{ x|tojson }}", {"x": -9223372036854775808})
caso("url_for_static", "{{ url_for('static', filename='tailwind.css') }}")
caso("url_for_static_txt", "{{ url_for('static', filename='tailwind.css') }}", principal="t.txt")
caso("url_for_index", "{{ url_for('index') }}")
caso("url_for_sin_filename", "{{ url_for('static') }}")
caso("url_for_otra_clave", "{{ url_for('static', filename='a', x=1) }}")
caso("url_for_dos_posicionales", "{{ url_for('static', 'a') }}")
caso("url_for_codificado", "{{ url_for('static', filename=f) }}",
     {"f": "img/caja abierta%ñ?#\"<>&'()*+,;=@!$~_.-:/\t\u00e9\U0001F600"}, principal="t.txt")
caso("ico_5", "{{ ico(5) }}")
caso("ico_none", "{{ ico(none) }}")
caso("ico_indefinido", "{{ ico(nada) }}")
caso("sprite", "{{ sprite_iconos() }}")
caso("sprite_con_argumento", "{{ sprite_iconos(1) }}")
caso("iconos_nombres", "{{ iconos_nombres()|tojson }}|{{ iconos_nombres()|length }}")
caso("iconos_dibujo_faltante", "{{ iconos_dibujo_faltante()|tojson }}|{{ iconos_dibujo_faltante() }}")
caso("unidades_con_argumento", "{{ unidades_entrada(x=1) }}")
caso("url_for_filename_indefinido", "{{ url_for('static', filename=nada) }}|{{ url_for('static', filename=m.x) }}",
     {"m": {}})
caso("url_for_filename_none", "{{ url_for('static', filename=none) }}")
caso("url_for_sin_argumentos", "{{ url_for() }}")
caso("url_for_endpoint_por_clave", "{{ url_for(endpoint='static', filename='a') }}")
caso("ico_nombre_por_clave", "{{ ico(nombre='visto') }}")
caso("ico_sin_nombre_con_clave_ajena", "{{ ico(color='x') }}")

# ico: argument forms.
for i, args in enumerate([
    "'visto', 'w-5 h-5'", "'visto', none, 'Hecho'", "'visto', etiqueta='Hecho'", "'visto', ''",
    "'campana', etiqueta='Llamar al mozo'", "'visto', 'a\"b<c>&\\'d', 'x\"y'", "'Visto'", "'emoji'",
    "'<x>&\"'", "'visto', clase='k', etiqueta='e'", "'visto', 'p', clase='k'", "'visto', 0, false",
    "'visto', 1.5, [1]", "'visto', [], m0", "true", "'visto', 'a', 'b', 'c'", "'visto', color='x'",
    "", "[1, 'a']", "'visto', clase=none",
]):
    caso("ico_%02d" % i, "{{ ico(%s) }}" % args, {"m0": {}})

# tojson over many shapes.
D = {"b": 1, "a": [True, None], "B": "x", "\u00f1": 2, "z\u00e9": {"k": 1.5}}
for i, expr in enumerate([
    "none", "true", "false", "0", "neg7", "1.0", "[1.0]", "[1, 2]", "[]", "()", "(1, 'a')", "'ñ'", "'\\U0001F600'",
    "'\\x00\\x01\\x1f\\x7f\\b\\t\\n\\f\\r\"\\\\/'", "1e16", "1e-5", "123456789.125", "0.1", "neg0", "1e22",
    "d", "dd", "[[[[1]]]]", "undefinido", "[undefinido]", "ico", "'a'|tojson", "1|tojson(2)",
    "l", "m", "s", "s2",
]):
    caso("tojson_%02d" % i, "{{ %s|tojson }}" % expr,
         {"d": D, "dd": {"x": D}, "l": [1, "two", 3.5, None, {"x": [1, 2]}], "m": {"": "", " ": " "}, "s": "</script><!--",
          "s2": "l\u00ednea\u2028otra\ud7ff\uffff", "neg7": -7, "neg0": -0.0})
caso("tojson_macro", "{% macro m() %}x{% endmacro %}{{ m|tojson }}")
caso("tojson_en_atributo", "<a data-x='{{ d|tojson }}' title=\"{{ d|tojson }}\"></a>", {"d": {"a": "<'\">&"}})
caso("tojson_txt", "{{ 'a<b>'|tojson }}", principal="t.txt")

# Values printed in .html and non-.html templates.
VALORES = {
    "n": None, "t": True, "f": False, "cero": 0, "i": 42, "neg": -5, "i64": -9223372036854775808,
    "fl": 1.5, "fl_ent": 2.0, "fl_grande": 1e16, "fl_chico": 1e-5, "fl_tercio": 1 / 3, "fl_neg0": -0.0,
    "vacio": "", "txt": "a/<b>&\"'", "enie": "ñandú", "l0": [], "l": [1, "a'b", None, True, 1.5],
    "comillas": ["it's", "say \"hi\"", "both '\""], "anidada": [[1, [2]], {"k": [3]}],
    "m0": {}, "m": {"b": 1, "a": "x"}, "ctrl": "\t\n\x01\\",
}
for k in VALORES:
    caso("imprimir_html_" + k, "[{{ @ }}]".replace("@", k), VALORES)
    caso("imprimir_txt_" + k, "[{{ @ }}]".replace("@", k), VALORES, principal="t.txt")
    caso("verdad_" + k, "{% if @ %}T{% else %}F{% endif %}{{ not @ }}".replace("@", k), VALORES)
    caso("longitud_" + k, "{{ @|length }}".replace("@", k), VALORES)
    caso("defecto_" + k, "{{ @|default('d') }}|{{ @|default('d', true) }}|{{ @|default(boolean=true) }}"
         .replace("@", k), VALORES)
    caso("iterar_" + k, "{% for x in @ %}[{{ x }}|{{ loop.index }}|{{ loop.first }}]{% endfor %}".replace("@", k),
         VALORES)
caso("imprimir_indefinido", "[{{ nada }}]")
caso("imprimir_flotantes", "{% for x in l %}{{ x }} {% endfor %}{{ l }}",
     {"l": [5e-324, 1.7976931348623157e308, 0.30000000000000004, 1e-4, 0.00012, 9.999999999999999e15,
            123456789012345680.0, 1e15, 1.5e300, 2.5e-300, 100.0, 12345.678]}, principal="t.txt")
caso("imprimir_repr_unicode", "{{ l }}", {"l": ["\u00f1", "\u00a0", "\u200b", "\U0001F600", "\x7f\x1b", "\u3000",
                                              "\ue000", "\u2028", "a\\b", "\u00ad"]}, principal="t.txt")
caso("imprimir_escapado_xhtml", "{{ '<' }}", principal="t.XHTML")
caso("imprimir_escapado_htm", "{{ '<' }}", principal="t.Htm")
caso("imprimir_escapado_xml", "{{ '<' }}", principal="t.xml")
caso("imprimir_sin_escape_json", "{{ '<' }}", principal="t.json")

# Comparisons between pairs of values, with Python's rules.
PARES = {"n": None, "t": True, "f": False, "cero": 0, "uno": 1, "fl_uno": 1.0, "fl": 1.5, "a": "a", "b": "b",
         "vacio": "", "l1": [1], "l2": [1, 2], "la": ["a"], "m": {"a": 1}, "m2": {"a": 1}}
for x, y in itertools.product(sorted(PARES), repeat=2):
    par = lambda t: t.replace("X", x).replace("Y", y)
    caso("comparar_%s_%s" % (x, y), par("{{ X == Y }}{{ X != Y }}"), PARES)
    caso("menor_%s_%s" % (x, y), par("{{ X < Y }}{{ X > Y }}"), PARES)
    caso("en_%s_%s" % (x, y), par("{{ X in Y }}{{ X not in Y }}"), PARES)
caso("comparar_indefinido", "{{ u == u }}{{ u == none }}{{ u != 1 }}{{ 1 in u }}{{ u in [1] }}")
caso("menor_indefinido", "{{ u < 1 }}")
caso("comparar_cadena", "{{ 1 < 2 < 3 }}{{ 3 > 2 > 2 }}{{ 1 == 1 == 1.0 }}{{ 1 < 2 > 0 }}")
caso("comparar_entero_flotante", "{{ 9007199254740993 == 9007199254740992.0 }}{{ 9007199254740993 > 9007199254740992.0 }}")
caso("comparar_tuplas", "{{ (1, 2) == (1, 2) }}{{ (1, 2) < (1, 3) }}{{ [1] == (1,) }}{{ (1,) < (1, 0) }}")
caso("comparar_lista_tupla", "{{ [1] < (1,) }}")
caso("comparar_textos", "{{ 'ab' < 'b' }}{{ 'B' < 'a' }}{{ 'ñ' > 'z' }}{{ 'a' in 'cat' }}{{ '' in 'x' }}")
caso("en_texto_no_texto", "{{ 1 in 'abc' }}")
caso("en_none", "{{ 'a' in none }}")
caso("en_mapa_lista", "{{ [1] in m }}", {"m": {"a": 1}})

# Logic operators return operands, as in Python.
caso("logica", "{{ 0 or '' or 'c' }}|{{ 1 and 2 }}|{{ x and 1 }}|{{ none or x }}|{{ 'a' and none }}|"
     "{{ not 1 == 2 }}|{{ not x }}|{{ not not 'a' }}")
caso("logica_precedencia", "{{ true or false and false }}{{ not true or true }}{{ not (true or true) }}")
caso("condicional", "{{ 'a' if true else 'b' }}|{{ 'a' if false else 'b' }}|{{ 'a' if false }}|"
     "{{ 'x' if false else 'y' if false else 'z' }}|{{ 'p' if x }}")
caso("condicional_en_filtro", "{{ (l if true else [])|length }}", {"l": [1, 2]})
caso("filtro_en_comparacion", "{{ l|length > 1 }}{{ not l|length }}{{ 2 == l|length }}", {"l": [1, 2]})

# Literals.
caso("literales", "{{ 'a' \"b\" 'c' }}|{{ 1_000 }}|{{ 1e3 }}|{{ 1E3 }}|{{ 1.5e-5 }}|{{ 1_0.0_1 }}|{{ 00 }}|"
     "{{ true }}{{ True }}{{ false }}{{ False }}{{ none }}{{ None }}")
caso("literales_listas", "{{ [] }}{{ [1,] }}{{ [1, [2, (3,)]] }}{{ () }}{{ (1,) }}{{ (1) }}{{ 1, 2 }}{{ ((1, 2), 3) }}")
caso("literales_escapes", "{{ '\\u00f1\\x41\\101\\n\\t\\\\\\'\\\"\\q' }}", principal="t.txt")
caso("literales_comillas", "{{ \"it's\" }}{{ 'say \"hi\"' }}")
caso("literal_punto_sin_decimales", "{{ 1.e5 }}")
caso("literal_cero_inicial", "{{ 01 }}")
caso("literal_grande", "{{ 123456789012345678901234567890 }}|{{ [123456789012345678901234567890] }}")

# Signs and sums, with Python's rules (within the engine's 128-bit integers).
CTX_CUENTAS = {"x": 3, "fl": 1.5, "t": "a<", "l": [1, 2], "m": {"a": 1}, "n": None, "xs": [1, 2, 3],
               "enorme": 1e308}
for i, expr in enumerate([
    "[1, 2, 3][-1]", "xs[-1]", "xs[-3]", "xs[-4]", "'añb'[-1]", "-2 + 5", "-x", "- x", "+x", "-fl", "+fl", "-true",
    "+false", "-(-x)", "- - x", "1 - - 1", "1--1", "3 - 1 - 1", "-2 < -1", "-x.y", "-m.a", "-m.zz", "-nada", "+nada",
    "-t", "-n", "-l", "-m", "-(1, 2)|length", "-xs|length", "-x|tojson", "- 1|tojson", "-xs[0]", "1 + -x", "x - 1 if true",
    "-0.0", "0.1 + 0.2", "1.5 - 1", "true + true", "1 - true", "x + fl", "enorme + enorme", "-enorme - enorme",
    "'a' + 'b'", "t + t", "[1] + [2]", "(1,) + (2,)", "l + l", "[] + ()", "(1,) + [2]", "'a' + 1", "1 + 'a'",
    "m + m", "n + 1", "1 + n", "'a' - 'b'", "l - l", "m - 1", "'a' + m", "[1] + n", "1 + nada",
    "nada + 1", "'a' + nada", "nada - nada", "-170141183460469231731687303715884105727 - 1",
    "-170141183460469231731687303715884105727", "x + x + x - x",
]):
    caso("cuenta_%02d" % i, "[{{ %s }}]" % expr, CTX_CUENTAS)
caso("cuenta_y_espacios", " a {{- -x -}} b {{ x -1 }} {{ x-1-}} c {%- if -x %} d{% endif -%} ", CTX_CUENTAS)
caso("cuenta_guion_antes_del_cierre", "{{ x - -}}", CTX_CUENTAS)
caso("cuenta_en_txt", "[{{ -x }}|{{ t + '<' }}]", CTX_CUENTAS, principal="t.txt")
caso("cuenta_macro_mas_texto", "{% macro f() %}<i>{% endmacro %}{{ f() + '<' }}|{{ '<' + f() }}|{{ f() + f() }}")
caso("cuenta_seguro_mas_otro", "{% macro f() %}x{% endmacro %}{{ f() + 1 }}")
caso("cuenta_otro_mas_seguro", "{% macro f() %}x{% endmacro %}{{ 1 + f() }}")
caso("cuenta_seguro_menos", "{% macro f() %}x{% endmacro %}{{ f() - 'a' }}")
caso("cuenta_signo_seguro", "{% macro f() %}x{% endmacro %}{{ -f() }}")
caso("cuenta_en_condicion", "{% if -x < 0 and x - 3 == 0 %}s{% endif %}{% for i in [1, 2] %}{{ loop.index - 1 }}{% endfor %}",
     CTX_CUENTAS)
caso("cuenta_argumentos", "{% macro f(a, b=-1) %}{{ a }}{{ b }}{% endmacro %}{{ f(-1) }}{{ f(b=2 - 1, a=-x) }}",
     CTX_CUENTAS)

# Keys that cannot be hashed: a list or a map, alone or inside a tuple.
for i, expr in enumerate([
    "[1] in m", "m0 in m", "([1],) in m", "(m0,) in m", "(1, ([2],)) in m", "(1, [2], m0) in m",
    "(1, m0, [2]) in m", "((1,), 'a') in m", "('a',) in m", "() in m", "nada in m", "(nada,) in m",
    "([1],) not in m", "([1],) in l", "([1],) in 'ab'",
]):
    caso("en_mapa_%02d" % i, "[{{ %s }}]" % expr, {"m": {"a": 1}, "m0": {}, "l": [[1]]})

# Attribute and item access.
CTX_ACCESO = {"a": {"b": [{"c": "ok"}], "n": None, "vacio": {}}, "l": [1, 2, 3], "s": "añb", "i": -1, "k": "b"}
for i, expr in enumerate([
    "a.b[0].c", "a['b'][0]['c']", "a.x", "a.n.x", "a.vacio.x", "l[0]", "l[2]", "l[3]", "l[i]", "l[true]",
    "l['a']", "l[1.0]", "s[0]", "s[1]", "s[i]", "s[5]", "a[k][0].c", "none.x", "none['x']", "1.x", "'ab'.x",
    "a.x.y", "nada.x", "nada['x']", "nada[0]", "a.b.c", "l.x", "(1, 2)[1]", "[1, 2][0]",
]):
    caso("acceso_%02d" % i, "[{{ %s }}]" % expr, CTX_ACCESO)

# Statements.
caso("si_elif", "{% for x in [0, 1, 2, 3] %}{% if x == 1 %}a{% elif x == 2 %}b{% elif x == 3 %}c{% else %}z{% endif %}"
     "{% endfor %}")
caso("si_sin_else", "{% if false %}x{% endif %}{% if true %}y{% endif %}")
caso("para_anidado", "{% for a in [1, 2] %}{% for b in 'xy' %}{{ loop.index }}{{ a }}{{ b }}{% endfor %}"
     "{{ loop.first }}{% endfor %}")
caso("para_mapa", "{% for k in m %}{{ k }}={{ m[k] }};{% endfor %}", {"m": {"z": 1, "a": 2, "m": 3}})
caso("para_ambito", "{% set x = 0 %}{% for i in [1, 2] %}{{ x }}{% set x = i %}{{ x }}{% endfor %}{{ x }}")
caso("para_variable_no_sale", "{% for i in [1, 2] %}{% set y = i %}{% endfor %}[{{ i }}{{ y }}]")
caso("para_entero", "{% for x in 1 %}{% endfor %}")
caso("para_none", "{% for x in none %}{% endfor %}")
caso("para_tupla_literal", "{% for x in 1, 2 %}{{ x }}{% endfor %}")
caso("loop_fuera", "[{{ loop }}]")
caso("set_valor", "{% set x = 1 %}{% set y = x, 2 %}{{ x }}{{ y }}{% set x = 'b' %}{{ x }}")
caso("set_bloque", "{% set x %}<b>{{ '<' }}</b>{% endset %}{{ x }}|{{ x|length }}")
caso("set_bloque_txt", "{% set x %}<b>{{ '<' }}</b>{% endset %}{{ x }}", principal="t.txt")
caso("set_bloque_ambito", "{% set x %}{% set y = 1 %}b{% endset %}[{{ y }}{{ x }}]")
caso("set_antes_y_despues", "{{ x }}{% set x = 2 %}{{ x }}", {"x": 1})
caso("set_en_if", "{% if true %}{% set q = 1 %}{% endif %}{{ q }}")
caso("set_constante", "{% set true = 1 %}")
caso("with", "{% with a = 1, b = 'x' %}{{ a }}{{ b }}{% endwith %}[{{ a }}]")
caso("with_valores_de_afuera", "{% set a = 'out' %}{% with a = 1, b = a %}{{ a }}{{ b }}{% endwith %}{{ a }}")
caso("with_vacio", "{% with %}{% set q = 1 %}{{ q }}{% endwith %}[{{ q }}]")
caso("macro", "{% macro m(a, b='d') %}<{{ a }}|{{ b }}>{% endmacro %}{{ m(1) }}{{ m(1, 2) }}{{ m(b=3, a=4) }}{{ m() }}")
caso("macro_txt", "{% macro m(a) %}<{{ a }}>{% endmacro %}{{ m('<') }}", principal="t.txt")
caso("macro_defecto_usa_argumento", "{% macro m(a, b=a) %}{{ a }}{{ b }}{% endmacro %}{{ m(1) }}{{ m(1, 2) }}")
caso("macro_ve_despues", "{% macro m() %}{{ x }}{% endmacro %}{% set x = 1 %}{{ m() }}")
caso("macro_cierre", "{% for i in [1, 2] %}{% macro m() %}{{ i }}{{ loop.index }}{% endmacro %}{{ m() }}{% endfor %}")
caso("macro_set_local", "{% macro m() %}{% set z = 1 %}{{ z }}{% endmacro %}{{ m() }}[{{ z }}]")
caso("macro_recursiva", "{% macro arbol(n) %}[{{ n.nombre }}{% for h in n.hijos %}{{ arbol(h) }}{% endfor %}]"
     "{% endmacro %}{{ arbol(t) }}",
     {"t": {"nombre": "a", "hijos": [{"nombre": "b", "hijos": []}, {"nombre": "c", "hijos": [{"nombre": "d"}]}]}})
caso("macro_recursion_infinita", "{% macro m() %}{{ m() }}{% endmacro %}{{ m() }}")
caso("macro_demasiados", "{% macro m(a) %}{% endmacro %}{{ m(1, 2) }}")
caso("macro_clave_desconocida", "{% macro m(a) %}{% endmacro %}{{ m(z=2) }}")
caso("macro_clave_repetida_con_posicional", "{% macro m(a) %}{% endmacro %}{{ m(1, a=2) }}")
caso("macro_como_valor", "{% macro m() %}x{% endmacro %}{% set f = m %}{{ f() }}")
caso("macro_escape_una_vez", "{% macro m(t) %}<i>{{ t }}</i>{% endmacro %}{{ m('<&>') }}")
caso("macro_defecto_despues_sin_defecto", "{% macro m(a=1, b) %}{% endmacro %}")
caso("llamar_indefinido", "{{ nada() }}")
caso("llamar_texto", "{{ 'a'() }}")
caso("llamada_posicional_tras_clave", "{{ ico(clase='x', 'visto') }}")
caso("llamada_clave_repetida", "{{ ico('visto', clase='x', clase='y') }}")
caso("extends_bloques", "{% extends 'base.html' %}{% block titulo %}Hijo{% endblock %}", otras={"base.html": "<title>{% block titulo %}Base{% endblock %}</title>{% block cuerpo %}[c]{% endblock %}"})
caso("extends_dos_niveles", "{% extends 'medio.html' %}{% block a %}A3{% endblock %}", otras={"medio.html": "{% extends 'base.html' %}{% block b %}B2{% endblock %}",
     "base.html": "<{% block a %}A1{% endblock %}|{% block b %}B1{% endblock %}|{% block c %}C1{% endblock %}>"})
caso("extends_salida_suprimida", "antes{% extends 'base.html' %}despues{{ nada.x }}{% for i in [1] %}x{% endfor %}"
     "{% block b %}hijo{% endblock %}", otras={"base.html": "P{% block b %}pb{% endblock %}P"})
caso("extends_bloque_antes", "{% block a %}A{% endblock %}{% extends 'base.html' %}{% block b %}cb{% endblock %}", otras={"base.html": "P{% block b %}pb{% endblock %}P"})
caso("extends_set_visible_en_padre", "{% extends 'base.html' %}{% set k = 9 %}", otras={"base.html": "{% set y = 1 %}{% block c %}{{ y }}{{ k }}{% endblock %}"})
caso("extends_macro_del_hijo", "{% extends 'base.html' %}{% macro m(x) %}<{{ x }}>{% endmacro %}"
     "{% block c %}{{ m(1) }}{% endblock %}", otras={"base.html": "[{% block c %}{% endblock %}]"})
caso("extends_bloque_no_ve_locales", "{% for i in [1] %}{% block r %}[{{ i }}]{% endblock %}{% endfor %}"
     "{% with w = 2 %}{% block s %}[{{ w }}]{% endblock %}{% endwith %}")
caso("extends_bloques_anidados", "{% extends 'base.html' %}{% block interior %}HI{% endblock %}", otras={"base.html": "{% block exterior %}E[{% block interior %}I{% endblock %}]{% endblock %}"})
caso("extends_dos_veces", "{% extends 'base.html' %}{% extends 'base.html' %}", otras={"base.html": "x"})
caso("extends_no_raiz", "{% for i in [1] %}{% extends 'base.html' %}{% endfor %}", otras={"base.html": "x"})
caso("extends_en_if", "{% if true %}{% extends 'base.html' %}{% endif %}{% block b %}h{% endblock %}", otras={"base.html": "[{% block b %}{% endblock %}]"})
caso("extends_falta", "{% extends 'no_existe.html' %}")
caso("extends_variable", "{% extends padre %}{% block b %}h{% endblock %}", {"padre": "base.html"}, otras={"base.html": "[{% block b %}{% endblock %}]"})
caso("extends_con_set_bloque", "{% extends 'base.html' %}{% set x %}abc{% endset %}", otras={"base.html": "P{{ x }}P"})
caso("extends_with_suprimido", "{% extends 'base.html' %}{% with %}{{ 'w' }}{% endwith %}", otras={"base.html": "P"})
caso("extends_include_no_suprimido", "{% extends 'base.html' %}{% include 'inc.html' %}", otras={"base.html": "P",
     "inc.html": "[inc]"})
caso("extends_ciclo", "{% extends 'a.html' %}", otras={"a.html": "{% extends 'b.html' %}", "b.html": "{% extends 'a.html' %}"})
caso("bloque_repetido", "{% block a %}{% endblock %}{% block a %}{% endblock %}")
caso("bloque_cierre_con_nombre", "{% block a %}x{% endblock a %}y")
caso("bloque_cierre_otro_nombre", "{% block a %}x{% endblock b %}")
caso("include", "{% for i in [7] %}{% with w = 3 %}{% include 'inc.html' %}{% endwith %}{% endfor %}[{{ z }}]",
     {"a": "ctx"}, otras={"inc.html": "[{{ a }}|{{ i }}|{{ x }}|{{ w }}]{% set z = 5 %}"})
caso("include_loop_no_visible", "{% for i in [1] %}{% include 'inc.html' %}{% endfor %}", otras={"inc.html": "{{ loop.index }}"})
caso("include_macro_args", "{% macro m(p) %}{% include 'inc.html' %}{% endmacro %}{{ m('arg') }}", otras={"inc.html": "[{{ p }}]"})
caso("include_ve_set_raiz", "{% set s = 'raiz' %}{% include 'inc.html' %}", otras={"inc.html": "[{{ s }}]"})
caso("include_txt_en_html", "{% include 'inc.txt' %}{% include 'inc.html' %}", {"v": "<"}, otras={"inc.txt": "{{ v }}", "inc.html": "{{ v }}"})
caso("include_falta", "a{% include 'no_existe.html' %}")
caso("include_a_si_mismo", "{% include 't.html' %}")
caso("include_extiende", "<{% include 'inc.html' %}>", otras={"inc.html": "{% extends 'base.html' %}{% block b %}I{% endblock %}",
     "base.html": "B{% block b %}{% endblock %}B"})
caso("include_variable", "{% include nombre %}", {"nombre": "inc.html"}, otras={"inc.html": "ok"})
caso("include_no_texto", "{% include 5 %}")
caso("include_subcarpeta", "{% include 'acceso/_estilo.html' %}", otras={"acceso/_estilo.html": "<style>{{ 'x/y' }}</style>"})

# Whitespace control, comments, line ends.
caso("espacios_menos", "  {%- if true -%}  x  {%- endif -%}  \n y")
caso("espacios_variable", "a  {{- 1 -}}  b {{ 2 -}}\n\n c")
caso("espacios_comentario", "{{- 1 -}} {# c #} {#- c -#} 2")
caso("espacios_unicode", "a \u3000\n{%- if true %}b{% endif %}\u00a0{{- 1 }}")
caso("espacios_sin_menos", "a\n{% if true %}\nb\n{% endif %}\nc\n")
caso("comentario", "a{# {{ no }} {% if %} #}b{#\nvarias\nlineas\n#}c")
caso("comentario_sin_cierre", "a{# b")
caso("fin_de_linea_final", "x\n")
caso("fin_de_linea_dos", "x\n\n")
caso("fin_de_linea_crlf", "a\r\nb\r\n")
caso("fin_de_linea_cr", "a\rb\r")
caso("solo_fin_de_linea", "\n")
caso("incluida_sin_fin_de_linea", "[{% include 'inc.html' %}]", otras={"inc.html": "x\n"})
caso("llaves_sueltas", "a { b } {x} %} #} }} c")

# Syntax errors (constructs outside the supported subset are tested in C++:
# Jinja2 accepts them).
for i, texto in enumerate([
    "{% endif %}", "{% if %}", "{{ }}", "{{ x", "{% if x %}", "{% for x in %}{% endfor %}", "{% for x y %}",
    "{{ x|nada }}", "{% macro m(a, a) %}{% endmacro %}", "{{ [1, 2 }}", "{{ (1 }}", "{{ 'abc }}",
    "{% include %}", "{% block %}{% endblock %}", "{% if x %}{% endfor %}", "{{ x = 1 }}", "{% set x %}",
    "{% with a %}{% endwith %}", "{% for none in [1] %}{% endfor %}", "{% macro m(x %}{% endmacro %}",
    "{{ f(a=1, 2) }}", "{% endblock %}", "{% block a %}", "{{ 1 2 }}",
]):
    caso("sintaxis_%02d" % i, texto)
caso("sintaxis_linea", "a\nb\n{{ x\n")


def escapar_campo(s):
    r = []
    for c in s:
        if c == "\\":
            r.append("\\\\")
        elif c == "\t":
            r.append("\\t")
        elif c == "\n":
            r.append("\\n")
        elif c == "\r":
            r.append("\\r")
        else:
            r.append(c)
    return "".join(r)


def renderizar(principal, plantillas, contexto):
    e = entorno(plantillas)
    try:
        return "ok", e.get_template(principal).render(**contexto)
    except RecursionError:
        return "error", "invalid operation"
    except Exception as exc:  # every failure is an expected result too
        return "error", tipo_de_error(exc)


def main():
    sys.setrecursionlimit(3000)
    nombres = set()
    lineas = ["# Generated by tools/oraculo/plantillas_jinja2.py from Python's Jinja2 %s; do not edit."
              % jinja2.__version__,
              "# caso\tprincipal\tplantillas (JSON)\tcontexto (JSON)\tok|error\tsalida o tipo de error"]
    for nombre, principal, plantillas, contexto in CASOS:
        assert nombre not in nombres, nombre
        nombres.add(nombre)
        resultado, esperado = renderizar(principal, plantillas, contexto)
        campos = [nombre, principal, json.dumps(plantillas, ensure_ascii=False),
                  json.dumps(contexto, ensure_ascii=False), resultado, esperado]
        lineas.append("\t".join(escapar_campo(c) for c in campos))
    os.makedirs(os.path.dirname(SALIDA), exist_ok=True)
    with open(SALIDA, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lineas) + "\n")
    print("%d casos en %s" % (len(CASOS), os.path.relpath(SALIDA, RAIZ)))


if __name__ == "__main__":
    main()

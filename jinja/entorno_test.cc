/*
 * Exercises the engine from outside, mostly by compiling or loading small templates through a
 * Prueba and comparing the text or the error that comes back. Prueba plugs a counting loader into
 * an Entorno, with escaping on for names that end in .html. The later tests push at limits:
 * threads sharing the cache, endless recursion, very deep nesting and the ends of the 128-bit
 * integers. The last ones check Valor and Argumentos directly, without a template.
 */
#include "jinja/entorno.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jinja {
namespace {

// An environment over a table of templates that counts how often each
// name was asked for.
class Prueba {
 public:
  // The loader captures this, so a Prueba has to stay at one address while its environment is
  // used. The table is not changed after construction.
  explicit Prueba(std::map<std::string, std::string, std::less<>> textos = {}) : textos_(std::move(textos)) {
    e_.fijar_cargador([this](std::string_view n) -> Resultado<std::optional<std::string>> {
      // Renders on several threads reach this loader at once, because the environment calls it
      // outside its cache lock; without the mutex the counters would race.
      std::lock_guard l(m_);
      ++pedidos_[std::string(n)];
      // Stands for a text that exists but cannot be read: an Error, unlike the nullopt below,
      // which means there is no such template.
      if (n == "roto.html") return error(TipoError::OperacionInvalida, "no se pudo leer");
      auto it = textos_.find(n);
      if (it == textos_.end()) return std::optional<std::string>();
      return std::optional<std::string>(it->second);
    });
    e_.fijar_escape([](std::string_view n) { return n.ends_with(".html"); });
  }

  Entorno& entorno() { return e_; }
  int pedidos(const std::string& n) {
    std::lock_guard l(m_);
    // operator[] inserts a zero for a name nobody asked for, so such a name reads as 0.
    return pedidos_[n];
  }
  // The source is compiled as t.html, so escaping is on, and it bypasses loader and cache. The
  // default context is no map and therefore counts as empty.
  Resultado<std::string> texto(std::string_view fuente, const Valor& ctx = Valor()) {
    auto p = e_.compilar("t.html", fuente);
    if (!p) return p.error();
    return e_.renderizar(**p, ctx);
  }

 private:
  std::map<std::string, std::string, std::less<>> textos_;
  std::map<std::string, int> pedidos_;
  std::mutex m_;
  // Declared last and so destroyed first, while the table, the counters and the mutex its loader
  // uses still exist.
  Entorno e_;
};

Valor texto(std::string s) { return Valor::de_texto(std::move(s)); }

TEST(Entorno, ImprimeComoPythonYEscapaPorNombre) {
  Prueba p({{"a.html", "{{ v }}"}, {"a.txt", "{{ v }}"}});
  Valor ctx = Valor::de_mapa({{"v", Valor::de_lista({texto("<'/'>"), Valor::nada(), Valor::de_flotante(0.5)})}});
  // The item holds single quotes, so as in Python it is printed between double quotes. Escaping
  // then runs over the finished list text, which turns those outer quotes into entities as well.
  EXPECT_EQ(*p.entorno().renderizar("a.html", ctx), "[&quot;&lt;&#x27;&#x2f;&#x27;&gt;&quot;, None, 0.5]");
  EXPECT_EQ(*p.entorno().renderizar("a.txt", ctx), "[\"<'/'>\", None, 0.5]");
  Valor seguro = Valor::de_mapa({{"v", Valor::seguro("<b>")}});
  EXPECT_EQ(*p.entorno().renderizar("a.html", seguro), "<b>");
}

TEST(Entorno, FormateadorYFiltrosRegistrados) {
  Prueba p;
  std::vector<bool> escapes;
  p.entorno().fijar_formateador([&](const Valor& v, bool escapar, std::string& s) {
    escapes.push_back(escapar);
    s += "<" + texto_de(v) + ">";
  });
  // A registered filter replaces the built-in one of the same name.
  p.entorno().agregar_filtro("length", [](const Valor&, const Argumentos& a) -> Resultado<Valor> {
    return Valor::de_entero(static_cast<Entero>(100 + a.posicionales.size()));
  });
  p.entorno().agregar_funcion("f", [](const Argumentos& a) -> Resultado<Valor> {
    std::string s;
    for (const Valor& v : a.posicionales) s += texto_de(v) + ",";
    for (const auto& [k, v] : a.nombrados) s += k + "=" + texto_de(v) + ",";
    return texto(s);
  });
  // The replaced filter gets two arguments and answers 100 + 2. The function sees its keywords in
  // the order written, b before a, and the formatter's angle brackets reach the output as they
  // are.
  EXPECT_EQ(*p.texto("{{ 'ab'|length(1, 2) }}|{{ f(1, 'x', b=none, a=[2]) }}"), "<102>|<1,x,b=None,a=[2],>");
  EXPECT_EQ(escapes, (std::vector<bool>{true, true}));
}

TEST(Entorno, ErroresDeSintaxisConNombreYLinea) {
  struct Caso {
    std::string_view fuente;
    std::size_t linea;
  };
  Prueba p;
  for (const Caso& c : std::initializer_list<Caso>{
           {"{{ x", 1},
           {"a\nb\n{% if x %}\n", 3},
           {"{# a\nb", 1},
           {"\n\n{{ x|upper }}", 3},
           {"x\r\ny\r\n{% endfor %}", 3},
           {"{{ 'a\nb' }}\n{{ ) }}", 3},
           {"{% block a %}{% endblock %}\n{% block a %}{% endblock %}", 2},
       }) {
    auto r = p.texto(c.fuente);
    ASSERT_FALSE(r.ok()) << c.fuente;
    EXPECT_EQ(r.error().tipo, TipoError::Sintaxis) << c.fuente;
    EXPECT_EQ(r.error().plantilla, "t.html") << c.fuente;
    EXPECT_EQ(r.error().linea, c.linea) << c.fuente << ": " << r.error().texto();
  }
}

// The evaluator raises no Sintaxis error of its own, so this kind shows that the text was refused
// while compiling. The upper filter is in the list because nobody registered it here.
TEST(Entorno, LoQueNoSoportaEsErrorDeSintaxis) {
  Prueba p;
  for (std::string_view fuente : {
           "{{ 2 * 3 }}", "{{ 1 / 2 }}", "{{ x is defined }}", "{{ 'a' ~ 'b' }}", "{{ x <= 1 }}", "{{ {} }}",
           "{{ x|d('a') }}", "{{ x|upper }}", "{% raw %}{% endraw %}", "{% for x in y %}{% else %}{% endfor %}",
           "{% for a, b in y %}{% endfor %}", "{% for x in y if x %}{% endfor %}", "{% call m() %}{% endcall %}",
           "{% import 'a.html' as a %}", "{% filter upper %}{% endfilter %}", "{% set a.b = 1 %}",
           "{% include 'a.html' ignore missing %}", "{% block a scoped %}{% endblock %}", "{{ l[1:2] }}",
           "{{ x.0 }}", "{% macro m(*a) %}{% endmacro %}", "{{ f(*a) }}", "{{ 0x10 }}", "{{ '\\N{BULLET}' }}",
       }) {
    auto r = p.texto(fuente);
    ASSERT_FALSE(r.ok()) << fuente;
    EXPECT_EQ(r.error().tipo, TipoError::Sintaxis) << fuente << ": " << r.error().texto();
  }
}

TEST(Entorno, AtributosDeLoopNoSoportadosFallan) {
  Prueba p;
  // Two passes over 'ab': the first prints 1 and True, the second 2 and False. Reading loop with a
  // dot or with brackets ends in the same Bucle::atributo().
  EXPECT_EQ(*p.texto("{% for x in 'ab' %}{{ loop.index }}{{ loop['first'] }}{% endfor %}"), "1True2False");
  auto r = p.texto("{% for x in 'ab' %}{{ loop.last }}{% endfor %}");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().tipo, TipoError::OperacionInvalida);
}

TEST(Entorno, ErroresDeFuncionesLlevanElLugar) {
  Prueba p({{"pagina.html", "a\n{% include 'frag.html' %}"}, {"frag.html", "\n\n{{ falla() }}"}});
  p.entorno().agregar_funcion("falla", [](const Argumentos&) -> Resultado<Valor> {
    return error(TipoError::FaltaArgumento, "sin nada");
  });
  auto r = p.entorno().renderizar("pagina.html", Valor());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().tipo, TipoError::FaltaArgumento);
  EXPECT_EQ(r.error().texto(), "missing argument: sin nada (in frag.html:3)");

  auto falta = p.entorno().renderizar("no.html", Valor());
  ASSERT_FALSE(falta.ok());
  // No statement was running when the first template was looked up, so there is no place to
  // report.
  EXPECT_EQ(falta.error().texto(), "template not found: template \"no.html\" does not exist");
  auto roto = p.texto("x{% include 'roto.html' %}");
  ASSERT_FALSE(roto.ok());
  // The environment already put the name roto.html on the error, so the including statement leaves
  // it alone and no line number appears.
  EXPECT_EQ(roto.error().texto(), "invalid operation: no se pudo leer (in roto.html)");
}

TEST(Entorno, CompilaCadaNombreUnaVezYNoRecuerdaFallas) {
  Prueba p({{"base.html", "<{% block b %}{% endblock %}>"},
            {"frag.html", "f"},
            {"a.html", "{% extends 'base.html' %}{% block b %}a{% include 'frag.html' %}{% endblock %}"},
            {"b.html", "{% extends 'base.html' %}{% block b %}b{% include 'frag.html' %}{% endblock %}"},
            {"malo.html", "{% if %}"},
            {"usa_malo.html", "{% include 'malo.html' %}"}});
  // Three rounds separate what is cached from what is not: a template that compiled is asked for
  // once, one that is missing, unreadable or malformed in each round. usa_malo.html compiles by
  // itself and is cached although rendering it fails.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(*p.entorno().renderizar("a.html", Valor()), "<af>");
    EXPECT_EQ(*p.entorno().renderizar("b.html", Valor()), "<bf>");
    EXPECT_FALSE(p.entorno().renderizar("usa_malo.html", Valor()).ok());
    EXPECT_FALSE(p.entorno().renderizar("falta.html", Valor()).ok());
    EXPECT_FALSE(p.entorno().renderizar("roto.html", Valor()).ok());
  }
  EXPECT_EQ(p.pedidos("base.html"), 1);
  EXPECT_EQ(p.pedidos("frag.html"), 1);
  EXPECT_EQ(p.pedidos("usa_malo.html"), 1);
  EXPECT_EQ(p.pedidos("malo.html"), 3);
  EXPECT_EQ(p.pedidos("falta.html"), 3);
  EXPECT_EQ(p.pedidos("roto.html"), 3);
}

TEST(Entorno, VariosHilosALaVez) {
  std::map<std::string, std::string, std::less<>> textos = {{"base.html", "[{% block b %}{% endblock %}]"},
                                                            {"frag.html", "{{ n }}"}};
  for (int i = 0; i < 8; ++i) {
    textos["p" + std::to_string(i) + ".html"] =
        "{% extends 'base.html' %}{% block b %}{% for x in l %}{% include 'frag.html' %}{% endfor %}{% endblock %}";
  }
  Prueba p(textos);
  // l has two items and the included fragment prints n for each, so a correct page is "[nn]".
  Valor ctx = Valor::de_mapa({{"l", Valor::de_lista({Valor::de_entero(1), Valor::de_entero(2)})}, {"n", texto("n")}});
  std::atomic<int> buenos{0};
  std::vector<std::thread> hilos;
  for (int h = 0; h < 8; ++h) {
    // h is captured by value because the loop variable changes while the threads run; the rest is
    // shared by reference.
    hilos.emplace_back([&, h] {
      for (int i = 0; i < 50; ++i) {
        // Adding h starts the threads on different pages, while all of them need the same base and
        // fragment at the first moment.
        auto r = p.entorno().renderizar("p" + std::to_string((h + i) % 8) + ".html", ctx);
        if (r.ok() && *r == "[nn]") ++buenos;
      }
    });
  }
  for (auto& t : hilos) t.join();
  // 8 threads times 50 renders. Counting good results and comparing after the joins keeps the
  // assertion on the main thread.
  EXPECT_EQ(buenos.load(), 400);
}

TEST(Entorno, LaRecursionTerminaEnError) {
  Prueba p({{"a.html", "{% include 'b.html' %}"},
            {"b.html", "{% include 'a.html' %}"},
            {"h.html", "{% extends 'p.html' %}"},
            {"p.html", "{% extends 'h.html' %}"},
            {"yo.html", "x{% include 'yo.html' %}"}});
  // Covers two templates including each other, two extending each other and one including itself.
  // The extends pair does not nest calls, so it ends because each parent followed counts as a
  // level.
  for (std::string_view nombre : {"a.html", "h.html", "yo.html"}) {
    auto r = p.entorno().renderizar(nombre, Valor());
    ASSERT_FALSE(r.ok()) << nombre;
    EXPECT_EQ(r.error().tipo, TipoError::OperacionInvalida) << nombre;
  }
  auto r = p.texto("{% macro m() %}{{ m() }}{% endmacro %}{{ m() }}");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().tipo, TipoError::OperacionInvalida);
}

TEST(Entorno, AnidamientoProfundoNoRompe) {
  Prueba p;
  auto repetir = [](std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  // Sources with tens of thousands of levels must come back as an error instead of exhausting the
  // stack. Which error is left open; the message shows 30 characters since the sources are huge.
  for (const std::string& fuente : {
           "{{ " + repetir("(", 100000) + "1" + repetir(")", 100000) + " }}",
           "{{ " + repetir("[", 100000) + repetir("]", 100000) + " }}",
           "{{ " + repetir("not ", 100000) + "x }}",
           "{{ x" + repetir(".a", 100000) + " }}",
           "{{ x" + repetir("|length", 100000) + " }}",
           "{{ 1" + repetir(" if 1 else 1", 100000) + " }}",
           "{{ 1" + repetir(" if 1", 100000) + " }}",
           "{{ 1" + repetir(" or 1", 100000) + " }}",
           "{{ 1" + repetir(" and 1", 100000) + " }}",
           "{{ 1" + repetir(" + 1", 100000) + " }}",
           "{{ " + repetir("-", 100000) + "1 }}",
           "{{ " + repetir("- (", 100000) + "1" + repetir(")", 100000) + " }}",
           repetir("{% if 1 %}", 20000) + repetir("{% endif %}", 20000),
           repetir("{% for x in l %}", 20000) + repetir("{% endfor %}", 20000),
       }) {
    auto r = p.texto(fuente);
    EXPECT_FALSE(r.ok()) << fuente.substr(0, 30);
  }
  // Long flat sequences are no nesting.
  EXPECT_EQ(*p.texto("{{ 1" + repetir(" == 1", 100000) + " }}{{ [" + repetir("1, ", 100000) + "]|length }}"),
            "True100000");
  // Nesting a real template needs passes easily.
  EXPECT_EQ(*p.texto(repetir("{% if 1 %}", 30) + "ok" + repetir("{% endif %}", 30)), "ok");
  EXPECT_EQ(*p.texto("{{ " + repetir("(", 30) + "1" + repetir(")", 30) + " }}"), "1");
}

TEST(Entorno, ContextoMuyAnidado) {
  Valor v = Valor::de_lista({});
  // Each turn wraps the previous value once more, giving 200000 levels around an empty list.
  for (int i = 0; i < 200000; ++i) v = Valor::de_lista({v});
  Valor m;
  for (int i = 0; i < 200000; ++i) m = Valor::de_mapa({{"k", m}});
  Prueba p;
  Valor ctx = Valor::de_mapa({{"v", v}, {"m", m}});
  // Each of the outer lists holds exactly one item, hence a 1 at the top and a 1 two levels down.
  EXPECT_EQ(*p.texto("{{ v|length }}{{ v[0][0]|length }}", ctx), "11");
  auto impreso = p.texto("{{ v }}", ctx);
  ASSERT_TRUE(impreso.ok());
  // Printing succeeds but has to stop early: the brackets of 200000 levels alone would far exceed
  // this size.
  EXPECT_LT(impreso->size(), 2000u);
  auto igual = p.texto("{{ v == v }}", ctx);
  ASSERT_FALSE(igual.ok());
  EXPECT_EQ(igual.error().tipo, TipoError::OperacionInvalida);
  EXPECT_FALSE(p.texto("{{ m == m }}", ctx).ok());
  // Releasing both must not recurse through 200000 levels.
  ctx = Valor();
  v = Valor();
  m = Valor();
}

TEST(Entorno, CuentasHastaElBordeDeLosEnteros) {
  // Integers are 128-bit: a result past either end is an error, never a
  // wrapped number.
  Prueba p;
  // The smallest integer is reached by a subtraction, because its magnitude, 2^127, is one more
  // than the largest integer.
  const std::string minimo = "(-170141183460469231731687303715884105727 - 1)";
  EXPECT_EQ(*p.texto("{{ " + minimo + " }}|{{ 170141183460469231731687303715884105727 - 0 }}"),
            "-170141183460469231731687303715884105728|170141183460469231731687303715884105727");
  // Covers each way past an end: adding, subtracting, negating the minimum, subtracting it from 0,
  // and a boolean that counts as 1.
  for (const std::string& fuente : std::initializer_list<std::string>{
           "{{ 170141183460469231731687303715884105727 + 1 }}", "{{ " + minimo + " - 1 }}", "{{ -" + minimo + " }}",
           "{{ 0 - " + minimo + " }}", "{{ true + 170141183460469231731687303715884105727 }}",
       }) {
    auto r = p.texto(fuente);
    ASSERT_FALSE(r.ok()) << fuente;
    EXPECT_EQ(r.error().tipo, TipoError::OperacionInvalida) << fuente;
    EXPECT_EQ(r.error().detalle, "integer result too large") << fuente;
  }
  // An integer beside a float goes over to floats and cannot overflow.
  EXPECT_EQ(*p.texto("{{ 170141183460469231731687303715884105727 + 1.0 }}"), "1.7014118346046923e+38");
}

TEST(Entorno, TextoSeguroMasTextoEscapaConElEscapeDelMotor) {
  Prueba p;
  // The macro's result is safe text, so whichever side the plain text stands on is escaped once.
  // The joined text is safe too; otherwise printing would escape the entities a second time.
  EXPECT_EQ(*p.texto("{% macro m() %}<i>{% endmacro %}{{ m() + \"'/&\" }}|{{ '\"' + m() }}"),
            "<i>&#x27;&#x2f;&amp;|&quot;<i>");
}

TEST(Valor, MapasConClavesRepetidasYGrandes) {
  // For a repeated key the last value wins but the first position is kept: a stays in front and
  // holds 3.
  Valor m = Valor::de_mapa({{"a", Valor::de_entero(1)}, {"b", Valor::de_entero(2)}, {"a", Valor::de_entero(3)}});
  ASSERT_EQ(m.entradas().size(), 2u);
  EXPECT_EQ(m.entradas()[0].first, "a");
  EXPECT_EQ(m.buscar("a")->entero(), 3);
  std::vector<Valor::Entrada> muchas;
  // 40 entries over 30 names, so k0 to k9 come twice: k5 gets 5 and then 35, while k29 is set
  // once.
  for (int i = 0; i < 40; ++i) muchas.emplace_back("k" + std::to_string(i % 30), Valor::de_entero(i));
  Valor g = Valor::de_mapa(std::move(muchas));
  EXPECT_EQ(g.entradas().size(), 30u);
  EXPECT_EQ(g.buscar("k5")->entero(), 35);
  EXPECT_EQ(g.buscar("k29")->entero(), 29);
  EXPECT_EQ(g.entradas()[5].first, "k5");
  EXPECT_EQ(g.buscar("k30"), nullptr);
  EXPECT_EQ(texto("x").buscar("x"), nullptr);
}

TEST(Valor, TextoDeFlotantesComoPython) {
  struct Caso {
    double f;
    std::string_view texto;
  };
  // The neighbours 1e15 and 1e16, and 1e-4 and 1.5e-5, mark where the output changes between plain
  // and exponent form. The other digits are the shortest that read back as the same double.
  for (const Caso& c : std::initializer_list<Caso>{
           {0.0, "0.0"}, {-0.0, "-0.0"}, {1.0, "1.0"}, {0.1, "0.1"}, {1e16, "1e+16"}, {1e15, "1000000000000000.0"},
           {1.5e-5, "1.5e-05"}, {1e-4, "0.0001"}, {123456789.125, "123456789.125"}, {1e300, "1e+300"},
           {-2.5e-300, "-2.5e-300"}, {5e-324, "5e-324"}, {0.30000000000000004, "0.30000000000000004"},
           {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"},
           {std::numeric_limits<double>::quiet_NaN(), "nan"},
       }) {
    EXPECT_EQ(texto_de(Valor::de_flotante(c.f)), c.texto);
  }
  // Bit 127 is the sign bit: alone it gives the smallest integer, and its complement, all the
  // other bits, the largest.
  EXPECT_EQ(texto_de(Valor::de_entero(~(static_cast<Entero>(1) << 127))), "170141183460469231731687303715884105727");
  EXPECT_EQ(texto_de(Valor::de_entero(static_cast<Entero>(1) << 127)), "-170141183460469231731687303715884105728");
}

TEST(Argumentos, Limitar) {
  Argumentos a{{Valor::de_entero(1), Valor::de_entero(2)}, {{"x", Valor()}}};
  // No error while both counts fit. With a maximum of 1 the two positional values are too many,
  // and with y admitted the keyword x is the one refused.
  EXPECT_FALSE(a.limitar(2, {"x"}).has_value());
  auto muchos = a.limitar(1, {"x"});
  ASSERT_TRUE(muchos.has_value());
  EXPECT_EQ(muchos->tipo, TipoError::DemasiadosArgumentos);
  auto clave = a.limitar(2, {"y"});
  ASSERT_TRUE(clave.has_value());
  EXPECT_EQ(clave->texto(), "too many arguments: unknown keyword argument 'x'");
  EXPECT_NE(a.nombrado("x"), nullptr);
  EXPECT_EQ(a.nombrado("y"), nullptr);
}

}  // namespace
}  // namespace jinja

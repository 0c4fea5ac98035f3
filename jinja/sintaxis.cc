/*
 * Builds the syntax tree of a template from its tokens by recursive descent. compilar tokenizes
 * the text, then runs one parser over the tokens; statements call the expression methods, which
 * call each other from the loosest binding (conditional, or, and) to the tightest (signs,
 * attributes, filters). Statements return their own nodes, but the bodies of named blocks and the
 * count of literal text go straight into the shared template object. A syntax error is thrown as a
 * private exception from any depth and becomes an ordinary error result in compilar. A common
 * depth budget limits how tall the tree can grow.
 */
#include "jinja/sintaxis.h"

#include <algorithm>
#include <initializer_list>

#include "jinja/lexico.h"

namespace jinja {

// Null when no block has that name. The pointer refers to an entry of bloques, so it should not be
// held while blocks are still being added.
const Cuerpo* Plantilla::bloque(std::string_view nombre_bloque) const {
  for (const auto& [n, c] : bloques) {
    if (n == nombre_bloque) return &c;
  }
  return nullptr;
}

namespace sintaxis {
namespace {

using lexico::Clase;
using lexico::Token;

// Nesting of statements and expressions together; deeper texts are refused
// so that neither the parser nor the evaluator can run out of stack.
constexpr int kProfundidadMaxima = 100;

// Unwinds the parser to compilar(); never leaves this file.
struct FalloSintaxis {
  Error error;
};

bool es_constante(std::string_view n) {
  return n == "true" || n == "false" || n == "none" || n == "True" || n == "False" || n == "None";
}

// Works on references to the tokens, the template and the filter lookup, which must all outlive
// it. The token list must end with a Fin token: the cursor stops there, and that keeps actual() in
// range.
class Analizador {
 public:
  Analizador(const std::vector<Token>& tokens, Plantilla& plantilla,
             const std::function<const Filtro*(std::string_view)>& filtros)
      : t_(tokens), pl_(plantilla), filtros_(filtros) {}

  Cuerpo raiz() { return subparse({}); }

 private:
  // Holds one level of depth for as long as it is in scope, early returns included. If the
  // constructor throws, the destructor does not run and the count stays one too high, which does
  // not matter because the parse ends there.
  class Nivel {
   public:
    explicit Nivel(Analizador& a) : a_(a) {
      if (++a_.profundidad_ > kProfundidadMaxima) a_.fallar("template nested too deeply");
    }
    ~Nivel() { --a_.profundidad_; }

   private:
    Analizador& a_;
  };

  // Loops that wrap the expression built so far ("a.b.c", "a or b or c")
  // deepen the tree without recursing here; they count against the same bound.
  void encadenar(int& eslabones) {
    // The count belongs to one loop and starts at zero in each, added to the depth already held.
    // In a plain "a or b or ..." two levels are held, so 98 joins pass and the 99th is refused.
    if (profundidad_ + ++eslabones > kProfundidadMaxima) fallar("template nested too deeply");
  }

  const Token& actual() const { return t_[p_]; }
  // On the last token this gives that same token, so looking ahead needs no check by the caller.
  const Token& siguiente() const { return t_[std::min(p_ + 1, t_.size() - 1)]; }
  void avanzar() {
    if (p_ + 1 < t_.size()) ++p_;
  }

  [[noreturn]] void fallar(std::string detalle) const { fallar_en(std::move(detalle), actual().linea); }
  [[noreturn]] void fallar_en(std::string detalle, std::size_t linea) const {
    // The tokenizer leaves the template name out of its errors; here it comes from pl_, which is
    // why compilar sets the name before parsing.
    Error e = error(TipoError::Sintaxis, std::move(detalle));
    e.plantilla = pl_.nombre;
    e.linea = linea;
    throw FalloSintaxis{std::move(e)};
  }

  bool es_nombre(std::string_view n) const { return actual().clase == Clase::Nombre && actual().texto == n; }
  bool es_op(std::string_view op) const { return actual().clase == Clase::Operador && actual().texto == op; }

  void esperar_op(std::string_view op) {
    if (!es_op(op)) fallar("expected token '" + std::string(op) + "', got " + lexico::describir(actual()));
    avanzar();
  }
  void esperar(Clase c, std::string_view que) {
    if (actual().clase != c) fallar("expected token '" + std::string(que) + "', got " + lexico::describir(actual()));
    avanzar();
  }
  void fin_de_etiqueta() { esperar(Clase::CierraBloque, "end of statement block"); }
  void esperar_nombre(std::string_view n) {
    if (!es_nombre(n)) fallar("expected token '" + std::string(n) + "', got " + lexico::describir(actual()));
    avanzar();
  }

  std::string nombre_asignable() {
    if (actual().clase != Clase::Nombre) fallar("expected a name, got " + lexico::describir(actual()));
    // primario() reads these words as literals, so a variable with such a name could never be read
    // back.
    if (es_constante(actual().texto)) fallar("can't assign to a constant ('" + actual().texto + "')");
    std::string n = actual().texto;
    avanzar();
    return n;
  }

  std::unique_ptr<Sentencia> nueva(Sentencia::Clase c, std::size_t linea) {
    auto s = std::make_unique<Sentencia>();
    s->clase = c;
    s->linea = static_cast<std::uint32_t>(linea);
    return s;
  }
  std::unique_ptr<Expresion> nueva_expr(Expresion::Clase c, std::size_t linea) {
    auto e = std::make_unique<Expresion>();
    e->clase = c;
    e->linea = static_cast<std::uint32_t>(linea);
    return e;
  }

  // Statements up to a block tag named in `fin`, left unread after "{%".
  Cuerpo subparse(std::initializer_list<std::string_view> fin) {
    Cuerpo cuerpo;
    for (;;) {
      // Refers into the token list, not to the cursor, so it still names the same token after
      // avanzar().
      const Token& tok = actual();
      switch (tok.clase) {
        case Clase::Datos: {
          auto s = nueva(Sentencia::Clase::Datos, tok.linea);
          s->nombre = tok.texto;
          pl_.bytes_de_texto += tok.texto.size();
          cuerpo.push_back(std::move(s));
          avanzar();
          break;
        }
        case Clase::AbreVariable: {
          auto s = nueva(Sentencia::Clase::Salida, tok.linea);
          avanzar();
          // A print tag takes a full tuple: "{{ 1, 2 }}" is one Tupla node with two children.
          s->expresiones.push_back(tupla(true));
          esperar(Clase::CierraVariable, "end of print statement");
          cuerpo.push_back(std::move(s));
          break;
        }
        case Clase::AbreBloque: {
          avanzar();
          if (actual().clase == Clase::Nombre &&
              std::find(fin.begin(), fin.end(), std::string_view(actual().texto)) != fin.end()) {
            // The cursor is on the end tag's name. The caller looks at it if several were
            // possible, then steps over it and checks the closing "%}".
            return cuerpo;
          }
          // An end tag that is not in `fin` lands here too and is refused as an unknown tag: an
          // "endfor" inside an open "if", for instance.
          cuerpo.push_back(sentencia());
          break;
        }
        case Clase::Fin: {
          // Only the root call passes an empty list, and only there may the text simply end.
          if (fin.size() != 0) {
            std::string buscados;
            for (std::string_view f : fin) {
              if (!buscados.empty()) buscados += " or ";
              buscados.push_back('\'');
              buscados.append(f);
              buscados.push_back('\'');
            }
            fallar("unexpected end of template, expected " + buscados);
          }
          return cuerpo;
        }
        default:
          fallar("unexpected " + lexico::describir(tok));
      }
    }
  }

  std::unique_ptr<Sentencia> sentencia() {
    // Held while the statement and its bodies are parsed, so nested tags use the same budget as
    // nested expressions.
    Nivel nivel(*this);
    if (actual().clase != Clase::Nombre) fallar("tag name expected");
    const std::string& n = actual().texto;
    if (n == "if") return si();
    if (n == "for") return para();
    if (n == "set") return asignar();
    if (n == "with") return con();
    if (n == "macro") return macro();
    if (n == "block") return bloque();
    if (n == "extends") return extiende();
    if (n == "include") return incluye();
    fallar("encountered unknown tag '" + n + "'");
  }

  // A body that is its own scope: an extends inside it is refused.
  Cuerpo cuerpo_interior(std::initializer_list<std::string_view> fin) {
    // The counter is not restored when subparse throws; the parser is not used again after that.
    ++anidado_;
    Cuerpo c = subparse(fin);
    --anidado_;
    return c;
  }

  std::unique_ptr<Sentencia> si() {
    auto s = nueva(Sentencia::Clase::Si, actual().linea);
    avanzar();
    // Without the inline conditional, so a second "if" in the tag is an error unless it is in
    // parentheses.
    s->expresiones.push_back(tupla(false));
    fin_de_etiqueta();
    for (;;) {
      // Plain subparse and not cuerpo_interior: the branches open no scope, so an extends inside
      // an if is accepted. Condition i belongs to body i, and an else adds one body without a
      // condition: "if a / elif b / else" gives two expressions and three bodies.
      s->cuerpos.push_back(subparse({"elif", "else", "endif"}));
      std::string etiqueta = actual().texto;
      avanzar();
      if (etiqueta == "elif") {
        s->expresiones.push_back(tupla(false));
        fin_de_etiqueta();
        continue;
      }
      if (etiqueta == "else") {
        fin_de_etiqueta();
        // Only "endif" is accepted from here, so an "elif" or a second "else" after the else is
        // refused.
        s->cuerpos.push_back(subparse({"endif"}));
        avanzar();
      }
      fin_de_etiqueta();
      return s;
    }
  }

  std::unique_ptr<Sentencia> para() {
    auto s = nueva(Sentencia::Clase::Para, actual().linea);
    avanzar();
    // A single loop variable: the comma in "for a, b in c" fails at the next check.
    s->nombre = nombre_asignable();
    esperar_nombre("in");
    // A trailing "if" is not taken as part of the iterable, so "for x in y if z" fails at the end
    // of the tag.
    s->expresiones.push_back(tupla(false));
    fin_de_etiqueta();
    s->cuerpos.push_back(cuerpo_interior({"endfor"}));
    avanzar();
    fin_de_etiqueta();
    return s;
  }

  std::unique_ptr<Sentencia> asignar() {
    // Saved now because the kind of statement is known only after the name: "=" makes it an
    // assignment, the end of the tag makes it a capture of everything up to "endset".
    std::size_t linea = actual().linea;
    avanzar();
    std::string destino = nombre_asignable();
    if (es_op("=")) {
      avanzar();
      auto s = nueva(Sentencia::Clase::Asignar, linea);
      s->nombre = std::move(destino);
      s->expresiones.push_back(tupla(true));
      fin_de_etiqueta();
      return s;
    }
    fin_de_etiqueta();
    auto s = nueva(Sentencia::Clase::Capturar, linea);
    s->nombre = std::move(destino);
    s->cuerpos.push_back(cuerpo_interior({"endset"}));
    avanzar();
    fin_de_etiqueta();
    return s;
  }

  std::unique_ptr<Sentencia> con() {
    auto s = nueva(Sentencia::Clase::Con, actual().linea);
    avanzar();
    // Name i goes with expression i. The values are read with expresion and not tupla, since a
    // comma here starts the next pair. No pairs at all is accepted.
    while (actual().clase != Clase::CierraBloque) {
      if (!s->nombres.empty()) esperar_op(",");
      s->nombres.push_back(nombre_asignable());
      esperar_op("=");
      s->expresiones.push_back(expresion(true));
    }
    fin_de_etiqueta();
    s->cuerpos.push_back(cuerpo_interior({"endwith"}));
    avanzar();
    fin_de_etiqueta();
    return s;
  }

  std::unique_ptr<Sentencia> macro() {
    auto s = nueva(Sentencia::Clase::Macro, actual().linea);
    avanzar();
    s->nombre = nombre_asignable();
    esperar_op("(");
    // From the first default on, each further parameter needs one as well.
    bool con_defecto = false;
    while (!es_op(")")) {
      if (!s->nombres.empty()) esperar_op(",");
      std::string param = nombre_asignable();
      if (std::find(s->nombres.begin(), s->nombres.end(), param) != s->nombres.end()) {
        fallar("duplicate argument '" + param + "' in macro definition");
      }
      s->nombres.push_back(std::move(param));
      if (es_op("=")) {
        avanzar();
        s->expresiones.push_back(expresion(true));
        con_defecto = true;
      } else {
        if (con_defecto) fallar("non-default argument follows default argument");
        // A null entry keeps the two lists in step: "m(a, b=2)" gives the names a, b and the
        // expressions null, 2. Code that walks the expressions must expect the nulls.
        s->expresiones.push_back(nullptr);
      }
    }
    avanzar();
    fin_de_etiqueta();
    s->cuerpos.push_back(cuerpo_interior({"endmacro"}));
    avanzar();
    fin_de_etiqueta();
    return s;
  }

  std::unique_ptr<Sentencia> bloque() {
    auto s = nueva(Sentencia::Clase::Bloque, actual().linea);
    avanzar();
    if (actual().clase != Clase::Nombre) fallar("expected a block name, got " + lexico::describir(actual()));
    s->nombre = actual().texto;
    avanzar();
    fin_de_etiqueta();
    // The cursor is already past the tag, so the line of the tag itself is passed on.
    if (pl_.bloque(s->nombre) != nullptr) fallar_en("block '" + s->nombre + "' defined twice", s->linea);
    // Claim the name before the body so that a nested block of the same
    // name is caught as well.
    pl_.bloques.emplace_back(s->nombre, Cuerpo{});
    // An index and not a reference, because nested blocks append to bloques and may move its
    // entries.
    std::size_t lugar = pl_.bloques.size() - 1;
    Cuerpo cuerpo = cuerpo_interior({"endblock"});
    avanzar();
    // Repeating the name after "endblock" is optional; a different name is left unread and fails
    // at the end of the tag.
    if (actual().clase == Clase::Nombre && actual().texto == s->nombre) avanzar();
    fin_de_etiqueta();
    // The body lives in the template's block list. The returned statement has just the name, by
    // which the body is found.
    pl_.bloques[lugar].second = std::move(cuerpo);
    return s;
  }

  std::unique_ptr<Sentencia> extiende() {
    // Only bodies parsed through cuerpo_interior count. Depth inside an if does not.
    if (anidado_ > 0) fallar("cannot use extends from a non top-level scope");
    auto s = nueva(Sentencia::Clase::Extiende, actual().linea);
    avanzar();
    s->expresiones.push_back(expresion(true));
    fin_de_etiqueta();
    return s;
  }

  std::unique_ptr<Sentencia> incluye() {
    auto s = nueva(Sentencia::Clase::Incluye, actual().linea);
    avanzar();
    s->expresiones.push_back(expresion(true));
    fin_de_etiqueta();
    return s;
  }

  // ---- expressions

  bool fin_de_tupla() const {
    // These tokens may follow a trailing comma, so "(1,)" and "{{ 1, }}" are tuples with one item.
    return actual().clase == Clase::CierraVariable || actual().clase == Clase::CierraBloque || es_op(")");
  }

  // One expression, or a tuple when commas separate several ("1, 2").
  std::unique_ptr<Expresion> tupla(bool condicional) {
    std::size_t linea = actual().linea;
    std::vector<std::unique_ptr<Expresion>> items;
    bool coma = false;
    for (;;) {
      // Not tested before the first item, so an empty "{{ }}" goes on to primario and fails there
      // with "expected an expression".
      if (!items.empty() && fin_de_tupla()) break;
      items.push_back(expresion(condicional));
      if (!es_op(",")) break;
      avanzar();
      coma = true;
    }
    // The comma makes the tuple, not the number of items: "1" comes back as the bare expression,
    // "1," as a Tupla with one child.
    if (!coma) return std::move(items[0]);
    auto e = nueva_expr(Expresion::Clase::Tupla, linea);
    e->hijos = std::move(items);
    return e;
  }

  std::unique_ptr<Expresion> expresion(bool condicional) {
    Nivel nivel(*this);
    return condicional ? condicional_() : o();
  }

  std::unique_ptr<Expresion> condicional_() {
    // Needed besides the one in expresion, because the else part calls this method directly.
    Nivel nivel(*this);
    auto e = o();
    int eslabones = 0;
    // The children are value, condition and, if present, the else value: "a if c else b" gives a,
    // c, b. Without an else there are two, and a further "if" wraps the result: "a if b if c" is
    // (a if b) if c. An else part takes in any conditional that follows it.
    while (es_nombre("if")) {
      encadenar(eslabones);
      std::size_t linea = actual().linea;
      avanzar();
      auto c = nueva_expr(Expresion::Clase::Condicional, linea);
      c->hijos.push_back(std::move(e));
      c->hijos.push_back(o());
      if (es_nombre("else")) {
        avanzar();
        c->hijos.push_back(condicional_());
      }
      e = std::move(c);
    }
    return e;
  }

  std::unique_ptr<Expresion> binaria(Expresion::Clase c, std::unique_ptr<Expresion> a, std::unique_ptr<Expresion> b,
                                     std::size_t linea) {
    auto e = nueva_expr(c, linea);
    e->hijos.push_back(std::move(a));
    e->hijos.push_back(std::move(b));
    return e;
  }

  std::unique_ptr<Expresion> o() {
    auto e = y();
    int eslabones = 0;
    while (es_nombre("or")) {
      encadenar(eslabones);
      std::size_t linea = actual().linea;
      avanzar();
      // The two operands may be evaluated in either order, since y() does not touch e. Each round
      // puts the old tree on the left: "a or b or c" is (a or b) or c.
      e = binaria(Expresion::Clase::O, std::move(e), y(), linea);
    }
    return e;
  }

  std::unique_ptr<Expresion> y() {
    auto e = no();
    int eslabones = 0;
    while (es_nombre("and")) {
      encadenar(eslabones);
      std::size_t linea = actual().linea;
      avanzar();
      e = binaria(Expresion::Clase::Y, std::move(e), no(), linea);
    }
    return e;
  }

  std::unique_ptr<Expresion> no() {
    // "not not not x" recurses here without passing through expresion, so the level is counted on
    // the spot.
    Nivel nivel(*this);
    if (es_nombre("not")) {
      auto e = nueva_expr(Expresion::Clase::No, actual().linea);
      avanzar();
      e->hijos.push_back(no());
      return e;
    }
    // Comparisons bind tighter than "not": "not a == b" negates the whole comparison.
    return comparacion();
  }

  std::unique_ptr<Expresion> comparacion() {
    std::size_t linea = actual().linea;
    auto primero = suma();
    std::unique_ptr<Expresion> e;
    for (;;) {
      Comparador c;
      if (es_op("==")) {
        c = Comparador::Igual;
      } else if (es_op("!=")) {
        c = Comparador::Distinto;
      } else if (es_op("<")) {
        c = Comparador::Menor;
      } else if (es_op(">")) {
        c = Comparador::Mayor;
      } else if (es_nombre("in")) {
        // The word is a Nombre token, not an operator, and so are "and", "or", "not" and "if".
        c = Comparador::En;
      } else if (es_nombre("not") && siguiente().clase == Clase::Nombre && siguiente().texto == "in") {
        // Steps over "not"; the shared avanzar() below then takes "in". The look ahead is needed
        // because a "not" without "in" must stay unread.
        avanzar();
        c = Comparador::NoEn;
      } else {
        break;
      }
      avanzar();
      // The node is made at the first comparator, so a lone operand passes through unwrapped. A
      // chain stays flat: "1 < x < 5" has the children 1, x, 5 and two comparators, always one
      // fewer than the children. Being flat, it adds no depth and needs no encadenar.
      if (!e) {
        e = nueva_expr(Expresion::Clase::Comparacion, linea);
        e->hijos.push_back(std::move(primero));
      }
      e->comparadores.push_back(c);
      e->hijos.push_back(suma());
    }
    return e ? std::move(e) : std::move(primero);
  }

  std::unique_ptr<Expresion> suma() {
    auto e = unario();
    int eslabones = 0;
    for (;;) {
      Expresion::Clase c;
      if (es_op("+")) {
        c = Expresion::Clase::Suma;
      } else if (es_op("-")) {
        c = Expresion::Clase::Resta;
      } else {
        return e;
      }
      encadenar(eslabones);
      std::size_t linea = actual().linea;
      avanzar();
      // Left-associative: "a - b - c" is (a - b) - c. The right operand comes from unario() with
      // its filters, so in "2 + x|length" the filter applies to x alone.
      e = binaria(c, std::move(e), unario(), linea);
    }
  }

  // A sign takes the operand with its attributes, items and calls but
  // without its filters, and the filters that follow apply to the signed
  // value: "-x.y|length" is length(-(x.y)), as in Jinja2.
  std::unique_ptr<Expresion> unario(bool con_filtros = true) {
    std::unique_ptr<Expresion> e;
    if (es_op("-") || es_op("+")) {
      Nivel nivel(*this);
      e = nueva_expr(es_op("-") ? Expresion::Clase::Negativo : Expresion::Clase::Positivo, actual().linea);
      avanzar();
      // In the example above this call returns x.y and stops at "|"; the minus wraps it, and the
      // filters() step below then wraps the signed value.
      e->hijos.push_back(unario(false));
    } else {
      e = primario();
    }
    // After a sign this finds nothing to do, as the inner call has already taken the dots,
    // brackets and calls.
    e = postfijo(std::move(e));
    return con_filtros ? filtros(std::move(e)) : std::move(e);
  }

  std::unique_ptr<Expresion> literal(Valor v, std::size_t linea) {
    auto e = nueva_expr(Expresion::Clase::Literal, linea);
    e->literal = std::move(v);
    return e;
  }

  std::unique_ptr<Expresion> primario() {
    const Token& tok = actual();
    std::size_t linea = tok.linea;
    switch (tok.clase) {
      case Clase::Nombre: {
        std::string n = tok.texto;
        avanzar();
        if (n == "true" || n == "True") return literal(Valor::de_bool(true), linea);
        if (n == "false" || n == "False") return literal(Valor::de_bool(false), linea);
        if (n == "none" || n == "None") return literal(Valor::nada(), linea);
        auto e = nueva_expr(Expresion::Clase::Nombre, linea);
        e->nombre = std::move(n);
        return e;
      }
      case Clase::Texto: {
        // Adjacent literals join, as in Python.
        std::string s;
        while (actual().clase == Clase::Texto) {
          s += actual().texto;
          avanzar();
        }
        return literal(Valor::de_texto(std::move(s)), linea);
      }
      case Clase::Entero: {
        Valor v = Valor::de_entero(tok.entero);
        avanzar();
        return literal(std::move(v), linea);
      }
      case Clase::Flotante: {
        Valor v = Valor::de_flotante(tok.flotante);
        avanzar();
        return literal(std::move(v), linea);
      }
      case Clase::Operador:
        if (tok.texto == "(") {
          avanzar();
          if (es_op(")")) {
            avanzar();
            // "()" is the empty tuple and needs its own case, since tupla() wants at least one
            // item.
            return nueva_expr(Expresion::Clase::Tupla, linea);
          }
          // Parentheses alone add no node: "(1)" is just 1. Inside them the inline conditional is
          // allowed again, even in the condition of an if tag.
          auto e = tupla(true);
          esperar_op(")");
          return e;
        }
        if (tok.texto == "[") {
          avanzar();
          auto e = nueva_expr(Expresion::Clase::Lista, linea);
          while (!es_op("]")) {
            if (!e->hijos.empty()) {
              esperar_op(",");
              // Allows a trailing comma: "[1, 2,]" has two items.
              if (es_op("]")) break;
            }
            e->hijos.push_back(expresion(true));
          }
          avanzar();
          return e;
        }
        break;
      case Clase::CierraVariable:
      case Clase::CierraBloque:
      case Clase::Fin:
        fallar("expected an expression, got " + lexico::describir(tok));
      default:
        break;
    }
    fallar("unexpected " + lexico::describir(tok));
  }

  std::unique_ptr<Expresion> postfijo(std::unique_ptr<Expresion> e) {
    // The depth is charged after a link has been added, so an expression with no links costs
    // nothing.
    for (int eslabones = 0;; encadenar(eslabones)) {
      std::size_t linea = actual().linea;
      if (es_op(".")) {
        avanzar();
        // Only names follow a dot: in "a.0" the lexer gives an integer, which is refused.
        if (actual().clase != Clase::Nombre) fallar("expected an attribute name, got " + lexico::describir(actual()));
        auto a = nueva_expr(Expresion::Clase::Atributo, linea);
        a->nombre = actual().texto;
        a->hijos.push_back(std::move(e));
        avanzar();
        e = std::move(a);
      } else if (es_op("[")) {
        avanzar();
        auto i = nueva_expr(Expresion::Clase::Indice, linea);
        i->hijos.push_back(std::move(e));
        i->hijos.push_back(expresion(true));
        esperar_op("]");
        e = std::move(i);
      } else if (es_op("(")) {
        auto c = nueva_expr(Expresion::Clase::Llamada, linea);
        // The callee must be the first child before argumentos appends the rest.
        c->hijos.push_back(std::move(e));
        argumentos(*c);
        e = std::move(c);
      } else {
        return e;
      }
    }
  }

  // "(" arguments ")": positional ones first, then keywords.
  void argumentos(Expresion& e) {
    esperar_op("(");
    // e.hijos already holds the callee or the filtered value, so it cannot tell whether an
    // argument has been read.
    bool alguno = false;
    while (!es_op(")")) {
      if (alguno) {
        esperar_op(",");
        if (es_op(")")) break;
      }
      alguno = true;
      // "=" and "==" are different tokens, so "f(a == 1)" stays a positional comparison.
      if (actual().clase == Clase::Nombre && siguiente().clase == Clase::Operador && siguiente().texto == "=") {
        std::string clave = actual().texto;
        if (std::find(e.claves.begin(), e.claves.end(), clave) != e.claves.end()) {
          fallar("keyword argument repeated: " + clave);
        }
        avanzar();
        avanzar();
        e.claves.push_back(std::move(clave));
        e.hijos.push_back(expresion(true));
      } else {
        // This keeps the layout of the children fixed: target, positional values, keyword values.
        // "f(1, 2, k=3)" gives f, 1, 2, 3 with k as the only key, so the value of key i comes
        // right after the positional ones, at offset i.
        if (!e.claves.empty()) fallar("invalid syntax for function call expression");
        e.hijos.push_back(expresion(true));
        ++e.posicionales;
      }
    }
    avanzar();
  }

  std::unique_ptr<Expresion> filtros(std::unique_ptr<Expresion> e) {
    int eslabones = 0;
    while (es_op("|")) {
      encadenar(eslabones);
      std::size_t linea = actual().linea;
      avanzar();
      if (actual().clase != Clase::Nombre) fallar("expected a filter name, got " + lexico::describir(actual()));
      auto f = nueva_expr(Expresion::Clase::Filtro, linea);
      f->nombre = actual().texto;
      // Registered filters go first, so one named "length" or "default" replaces the built-in. An
      // empty lookup function is never called, as that would throw. The tree keeps the bare
      // pointer, so the registered filter must live as long as the template.
      if (const Filtro* registrado = filtros_ ? filtros_(f->nombre) : nullptr) {
        f->filtro = registrado;
      } else if (f->nombre == "length") {
        f->integrado = FiltroIntegrado::Longitud;
      } else if (f->nombre == "default") {
        f->integrado = FiltroIntegrado::Defecto;
      } else {
        fallar("no filter named '" + f->nombre + "'");
      }
      avanzar();
      // The filtered value becomes the first child, ahead of any arguments: "x|f(1)" has x and 1,
      // and "x|f|g" nests f inside g.
      f->hijos.push_back(std::move(e));
      if (es_op("(")) argumentos(*f);
      e = std::move(f);
    }
    return e;
  }

  const std::vector<Token>& t_;
  std::size_t p_ = 0;
  Plantilla& pl_;
  const std::function<const Filtro*(std::string_view)>& filtros_;
  // Levels held by the Nivel objects now alive; links counted by encadenar are not included.
  int profundidad_ = 0;
  int anidado_ = 0;  // bodies with a scope of their own around the current point
};

}  // namespace

Resultado<std::shared_ptr<const Plantilla>> compilar(std::string nombre, std::string_view texto, bool escapar,
                                                     const std::function<const Filtro*(std::string_view)>& filtros) {
  auto tokens = lexico::tokenizar(texto);
  if (!tokens) {
    Error e = std::move(tokens).error();
    // This move and the one further down never both run, since this branch returns.
    e.plantilla = std::move(nombre);
    return e;
  }
  auto plantilla = std::make_shared<Plantilla>();
  plantilla->nombre = std::move(nombre);
  plantilla->escapar = escapar;
  try {
    Analizador a(*tokens, *plantilla, filtros);
    plantilla->raiz = a.raiz();
  } catch (FalloSintaxis& f) {
    // The half-built template is dropped with its shared pointer, so a caller gets a complete
    // template or an error.
    return std::move(f.error);
  }
  return std::shared_ptr<const Plantilla>(std::move(plantilla));
}

}  // namespace sintaxis
}  // namespace jinja
